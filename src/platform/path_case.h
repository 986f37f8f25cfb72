#pragma once

#include <string>

namespace platform {

// The program's fixed locations are written with one spelling ("Download", "download"), as on a file system
// that ignores case. Where a component does not exist as written, this finds an existing entry of the same
// name in other case, one component at a time; the rest of the path is kept as written once nothing matches.
std::string ResolvePathCase(const std::string& path);

} // namespace platform
