/*
 * Spawns a program with its standard streams on /dev/null and in its own session, then leaves a
 * detached thread to collect its exit status. The spawn attributes and file actions are built
 * first, used once and destroyed whether or not the spawn worked.
 */
#include "platform/process_launch.h"

#include "platform/spawn_signals_linux.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {

bool StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& workingDirectory) {
    std::vector<char*> argv;
    // The pointers refer to the caller's strings, which outlive the spawn call; the list must end
    // with a null pointer.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The child changes directory before the program is executed, so a relative program path with
    // a slash is resolved from there.
    if (!workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    GiveChildDefaultSignals(attributes, POSIX_SPAWN_SETSID);

    pid_t pid = -1;
    const bool searchPath = program.find('/') == std::string::npos;
    // Both calls return the error number itself, with 0 for success.
    const int rc = (searchPath ? posix_spawnp : posix_spawn)(&pid, program.c_str(), &actions, &attributes,
                                                             argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0)
        return false;
    // Nobody waits for the child; this keeps it from lingering as a zombie once it ends.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace platform
