#pragma once

#include <string>
#include <string_view>

namespace platform {

// Paths are spelled as the system spells them: "/" on Linux, "\" on Windows (which also reads "/"). The fixed
// locations are written with "/" once and turned into this system's spelling where they are joined.

char PathSeparator();
bool IsPathSeparator(char c);
// `path` with every "/" in this system's separator.
std::string NativeSeparators(std::string_view path);
// Position of the last separator of `path`; npos when it has none.
std::size_t LastSeparator(std::string_view path);

} // namespace platform
