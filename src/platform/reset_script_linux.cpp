/*
 * Hands the script to /bin/sh as its argument, so the file needs no execute permission.
 */
#include "platform/reset_script.h"

#include "platform/process_launch.h"

namespace platform {

std::string ResetScriptLocation() {
    return "/reset.sh";
}

bool StartResetScript(const std::string& path, const std::string& folder) {
    return StartDetachedProcess("/bin/sh", {path}, folder);
}

} // namespace platform
