// Arbitrary bytes as a ZIP archive, extracted into a scratch folder: never a crash, never a name written
// outside the destination, never a symbolic link.
#include "device/unzip_wait.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// jail/archive.zip and jail/box/dest: anything but these three names at the top means an escape.
const fs::path& Jail() {
    static const fs::path jail = [] {
        fs::path p = fs::temp_directory_path() / ("fwtool-unzip-fuzz-" + std::to_string(getpid()));
        fs::remove_all(p);
        fs::create_directories(p / "box");
        return p;
    }();
    return jail;
}

void CheckAndClear(const fs::path& jail) {
    for (const auto& e : fs::directory_iterator(jail))
        if (e.path().filename() != "archive.zip" && e.path().filename() != "box")
            std::abort();
    for (const auto& e : fs::directory_iterator(jail / "box"))
        if (e.path().filename() != "dest")
            std::abort();
    std::error_code ec;
    if (fs::exists(jail / "box/dest", ec)) {
        for (auto it = fs::recursive_directory_iterator(jail / "box/dest");
             it != fs::recursive_directory_iterator(); ++it) {
            if (it->is_symlink())
                std::abort();
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add);
        }
        fs::remove_all(jail / "box/dest");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& jail = Jail();
    {
        std::ofstream out(jail / "archive.zip", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    UnzipToFolder((jail / "archive.zip").string(), (jail / "box/dest").string(),
                  [](std::chrono::milliseconds) {});
    CheckAndClear(jail);
    return 0;
}
