#include "platform/path_case.h"

namespace platform {

// Windows' file systems ignore case themselves: "Download" and "download" already name the same folder.
std::string ResolvePathCase(const std::string& path) {
    return path;
}

} // namespace platform
