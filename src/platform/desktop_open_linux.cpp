#include "platform/desktop_open.h"

#include <spawn.h>
#include <sys/types.h>

extern char** environ;

namespace platform {

bool OpenWithDesktop(const std::string& path) {
    // The path is one argument of its own: nothing in it is read by a shell.
    char opener[] = "xdg-open";
    std::string argument = path;
    char* argv[] = {opener, argument.data(), nullptr};
    pid_t child = 0;
    return posix_spawnp(&child, opener, nullptr, nullptr, argv, environ) == 0;
}

} // namespace platform
