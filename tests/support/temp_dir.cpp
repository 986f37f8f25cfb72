/*
 * Gives tests a scratch folder of their own, plus helpers to write, read and look for files.
 * TempDir makes the folder in its constructor and removes the whole tree in its destructor, so
 * paths taken from it are good only while it lives.
 */
#include "support/temp_dir.h"

#include "platform/path_separator.h"
#include "settings/text_codec.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
    // A new name each try; create_directory is false for a name that is taken, so no folder is shared.
    static std::mt19937_64 names{std::random_device{}()};
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        // 48 random bits print as 12 hex digits; with the 12-character prefix and the final zero
        // that is 25 bytes of the 32.
        std::snprintf(name, sizeof name, "fwtool-test-%012llx",
                      static_cast<unsigned long long>(names() & 0xFFFFFFFFFFFFULL));
        std::error_code ec;
        // Errors go to ec instead of being thrown, so any failure just leads to the next try, and
        // only after 100 does the constructor give up.
        if (fs::create_directory(base / name, ec)) {
            fs::permissions(base / name, fs::perms::owner_all, fs::perm_options::replace, ec);
            m_path = (base / name).string();
            return;
        }
    }
    throw std::runtime_error("no scratch folder could be made in " + base.string());
}

TempDir::~TempDir() {
    // Read-only folders left by a test must not keep the scratch tree alive.
    std::error_code ec;
    // Each entry gets its rights back before the iterator moves on, so a locked folder is opened
    // up before the walk goes down into it.
    for (auto it =
             fs::recursive_directory_iterator(m_path, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Changing a link's permissions would change its target, which may lie outside the scratch
        // folder.
        if (!it->is_symlink())
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

std::string TempDir::operator/(const std::string& relative) const {
    return m_path + platform::PathSeparator() + platform::NativeSeparators(relative);
}

std::string TempDir::Write(const std::string& relative, const std::string& bytes) const {
    const fs::path target = fs::path(m_path) / relative;
    fs::create_directories(target.parent_path());
    // Binary mode keeps line ends as given, and an existing file is replaced.
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return target.string();
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path) {
    std::error_code ec;
    // Looks at the name itself without following it, so a link whose target is gone still exists.
    return fs::exists(fs::symlink_status(path, ec));
}

std::string Utf16LeWithBom(const std::string& utf8) {
    std::string out = "\xFF\xFE";
    // Low byte first: the euro sign, 0x20AC, becomes AC 20.
    for (const char16_t c : NarrowToWide(utf8)) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}
