// Used by the tests only until the device layer's extraction is part of the build: hands the archive to
// the unzip tool, which refuses entries that would leave the folder.
#include "device/unzip.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

bool UnzipToFolder(const std::string& archive, const std::string& folder) {
    std::string a = archive;
    std::string f = folder;
    char tool[] = "unzip";
    char quiet[] = "-qo";
    char dash[] = "-d";
    char* argv[] = {tool, quiet, a.data(), dash, f.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, tool, nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
