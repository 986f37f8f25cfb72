#pragma once

#include <optional>
#include <string>

namespace platform {

// What a program file says of itself in its version resource.
struct FileVersion {
    std::string productName; // ProductName of the first language the resource lists
    int major = 0;           // the fixed part's product version
    int minor = 0;
    int patch = 0;
    int build = 0;
};

// Reads the version resource of the program at `path`; nothing when it has none or it cannot be read.
// Windows only (GetFileVersionInfoW).
std::optional<FileVersion> ReadFileVersion(const std::string& path);

} // namespace platform
