#include "platform/privileged_start.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool RunsAsRoot() {
    return geteuid() == 0;
}

void RestrictFilesAndSearchPath(const std::string& searchPath) {
    umask(077);
    setenv("PATH", searchPath.c_str(), 1);
}

bool LeaveTerminalSession() {
    // Fails only for a process group leader; pkexec runs us in the process the tool started, which is none.
    return setsid() >= 0;
}

} // namespace platform
