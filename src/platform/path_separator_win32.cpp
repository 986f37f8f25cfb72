/*
 * Writes paths with a backslash but recognises both slashes when reading them, so "C:/x" becomes
 * "C:\x".
 */
#include "platform/path_separator.h"

#include <algorithm>

namespace platform {

char PathSeparator() {
    return '\\';
}

bool IsPathSeparator(char c) {
    return c == '\\' || c == '/';
}

std::string NativeSeparators(std::string_view path) {
    std::string native(path);
    std::replace(native.begin(), native.end(), '/', '\\');
    return native;
}

std::size_t LastSeparator(std::string_view path) {
    // Either kind counts: "a\b/c" gives 3.
    return path.find_last_of("\\/");
}

} // namespace platform
