/*
 * Runs a program to its end with optional output capture, time limit and stop signal, or replaces
 * the current process by one. RunProgram spawns the child, drains its output pipe if asked, then
 * waits for its exit; both waits share one deadline. Waited turns a wait that was cut short into
 * the result and passes the child to ReapLater, so a spawned process is still collected after an
 * early return.
 */
#include "platform/process_run.h"

#include "platform/spawn_signals_linux.h"
#include "platform/stop_signal.h"

#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

extern char** environ;

namespace platform {
namespace {

// The pointers refer to the strings passed in, so those must stay alive and unchanged while the
// vector is in use.
std::vector<char*> ArgumentVector(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Closes the descriptor held, if there is one, and takes over the new one; without an argument
    // it just closes.
    void Reset(int fd = -1) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// Blocks in a detached thread until the child ends, so the caller can return at once without
// leaving a zombie.
void ReapLater(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

// Gives -1 for no limit and otherwise never goes below 0. Fractions are cut off, so 0.7 ms left
// counts as 0.
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline, int timeoutMs) {
    if (timeoutMs < 0)
        return -1;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// A wait that is cut short ends the run; the child is left to finish on its own.
bool Waited(StopWait wait, pid_t pid, RunResult& result) {
    if (wait == StopWait::Ready)
        return true;
    result.end = wait == StopWait::Stopped ? RunEnd::Stopped : RunEnd::TimedOut;
    ReapLater(pid);
    return false;
}

} // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const RunOptions& options) {
    RunResult result;
    std::vector<char*> argv = ArgumentVector(program, arguments);
    // Without capture both stay -1, which Descriptor treats as holding nothing.
    int pipeFds[2] = {-1, -1};
    if (options.captureOutput && pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    Descriptor readEnd(pipeFds[0]);
    Descriptor writeEnd(pipeFds[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.inheritInput)
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Both pipe ends are close-on-exec; the copy made as descriptor 1 is not, so it is the only
    // one the program keeps.
    if (options.captureOutput)
        posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 1);
    else if (options.outputToErrors)
        posix_spawn_file_actions_adddup2(&actions, 2, 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    GiveChildDefaultSignals(attributes, 0);
    pid_t pid = -1;
    const bool searchPath = program.find('/') == std::string::npos;
    const int rc = (searchPath ? posix_spawnp : posix_spawn)(&pid, program.c_str(), &actions, &attributes,
                                                             argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        // These codes mean the path leads to nothing that can be executed; other errors count as a
        // failed start.
        result.end = rc == ENOENT || rc == EACCES || rc == ENOTDIR ? RunEnd::NotFound : RunEnd::NotStarted;
        return result;
    }
    // The parent's write end must be closed before reading, or the read loop would never see the
    // end of the output.
    writeEnd.Reset();

    // With a negative timeout this point lies in the past, but MillisecondsLeft returns before
    // looking at it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMs);
    if (options.captureOutput) {
        char buffer[4096];
        for (;;) {
            if (!Waited(WaitReadableUnlessStopped(
                            readEnd.get(), MillisecondsLeft(deadline, options.timeoutMs), options.stop),
                        pid, result))
                return result;
            const ssize_t got = read(readEnd.get(), buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            // With a limit of 65536, 65000 bytes stored and 4096 read, room is 536 and the other
            // 3560 bytes are dropped. Reading goes on past the limit so that the child does not
            // block on a full pipe.
            const size_t room = options.outputLimit - std::min(options.outputLimit, result.output.size());
            result.output.append(buffer, std::min(room, static_cast<size_t>(got)));
        }
    }

    // The end is awaited on a process descriptor, so that the stop signal can end the wait; a kernel without
    // them is asked every few milliseconds instead.
    Descriptor exitFd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    // The process descriptor becomes readable when the child ends.
    if (exitFd.get() >= 0 &&
        !Waited(WaitReadableUnlessStopped(exitFd.get(), MillisecondsLeft(deadline, options.timeoutMs),
                                          options.stop),
                pid, result))
        return result;
    int status = 0;
    for (;;) {
        // After the wait above the child has ended, so a blocking call returns promptly; without a
        // process descriptor WNOHANG gives 0 while it still runs.
        const pid_t ended = waitpid(pid, &status, exitFd.get() >= 0 ? 0 : WNOHANG);
        if (ended == pid)
            break;
        if (ended < 0 && errno != EINTR)
            return result;
        if (ended == 0) {
            const bool stopped = options.stop && !options.stop->Sleep(10);
            if (stopped || MillisecondsLeft(deadline, options.timeoutMs) == 0) {
                // Called for its effects alone: it sets the end and starts the reaping.
                Waited(stopped ? StopWait::Stopped : StopWait::TimedOut, pid, result);
                return result;
            }
            // With a stop signal, its Sleep has already paused this round; without one the pause
            // has to happen here or the loop would spin.
            if (!options.stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (WIFEXITED(status)) {
        result.end = RunEnd::Exited;
        result.exitCode = WEXITSTATUS(status);
    } else {
        // exitCode keeps its -1, as a killed program has no exit status.
        result.end = RunEnd::Signalled;
    }
    return result;
}

void ReplaceProcess(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv = ArgumentVector(program, arguments);
    // An ignored or blocked signal stays so across exec; the new program starts as if from the launcher.
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    // execv does no PATH lookup, so program must be a path. On success it does not return.
    execv(program.c_str(), argv.data());
}

} // namespace platform
