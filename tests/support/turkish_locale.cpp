#include "support/turkish_locale.h"

#include "support/temp_dir.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr const char* kName = "tr_TR.UTF-8";

// Generated at most once per process; kept for later tests of the same run.
const std::string& GeneratedLocaleFolder(std::string& reason) {
    static std::string folder;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        // Private to this process: test programs run side by side, and the folder goes with the process.
        static const TempDir scratch;
        const fs::path where = scratch.path();
        std::error_code ec;
        const std::string command =
            "localedef -i tr_TR -f UTF-8 '" + (where / kName).string() + "' >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        // localedef returns 1 for warnings about the source and still writes the locale.
        if (fs::exists(where / kName / "LC_CTYPE", ec))
            folder = where.string();
        else
            failure = "localedef could not make " + std::string(kName) + " (exit status " +
                      std::to_string(status) + "; the Debian package 'locales' provides it)";
    }
    reason = failure;
    return folder;
}

} // namespace

TurkishLocale::TurkishLocale() {
    if (std::setlocale(LC_ALL, kName) != nullptr) {
        m_available = true;
        return;
    }
    const std::string& folder = GeneratedLocaleFolder(m_reason);
    if (folder.empty())
        return;
    // Only for loading it: with the variable set, every later newlocale() of a library leaks its copy of the
    // search path.
    setenv("LOCPATH", folder.c_str(), 1);
    m_available = std::setlocale(LC_ALL, kName) != nullptr;
    unsetenv("LOCPATH");
    if (!m_available)
        m_reason = "the generated locale in " + folder + " was not accepted";
}

TurkishLocale::~TurkishLocale() {
    std::setlocale(LC_ALL, "C");
}
