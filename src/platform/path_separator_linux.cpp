#include "platform/path_separator.h"

namespace platform {

// "\" is an ordinary character of a Linux file name.

char PathSeparator() {
    return '/';
}

bool IsPathSeparator(char c) {
    return c == '/';
}

std::string NativeSeparators(std::string_view path) {
    return std::string(path);
}

std::size_t LastSeparator(std::string_view path) {
    return path.rfind('/');
}

} // namespace platform
