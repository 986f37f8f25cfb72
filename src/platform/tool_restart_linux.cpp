#include "platform/tool_restart.h"

#include "platform/executable_path.h"
#include "platform/file_system.h"
#include "platform/process_run.h"

#include <cstdlib>
#include <string>

namespace platform {

void RestartTool() {
    const char* launcher = std::getenv("FIRMWARE_UPDATE_TOOL_LAUNCHER");
    // Only an absolute name: a relative one would depend on the folder the tool has since moved to.
    if (launcher && launcher[0] == '/' && IsRegularFile(launcher))
        ReplaceProcess(launcher, {});
    const std::string self = ExecutablePath();
    if (!self.empty())
        ReplaceProcess(self, {});
}

} // namespace platform
