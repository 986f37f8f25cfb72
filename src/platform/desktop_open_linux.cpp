#include "platform/desktop_open.h"

#include "platform/process_launch.h"

namespace platform {

bool OpenWithDesktop(const std::string& path) {
    // The path is one argument of its own: nothing in it is read by a shell.
    return StartDetachedProcess("xdg-open", {path}, "");
}

} // namespace platform
