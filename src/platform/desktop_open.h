#pragma once

#include <string>

namespace platform {

// Opens a file with the desktop's handler for it (xdg-open), without waiting for it. True when the opener
// was started.
bool OpenWithDesktop(const std::string& path);

} // namespace platform
