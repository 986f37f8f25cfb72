#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

class StopSignal;

// How a program run to its end ended.
enum class RunEnd {
    Exited,     // exitCode holds its status
    NotFound,   // no such program (or not executable)
    NotStarted, // the system could not start it
    Signalled,  // killed by a signal
    TimedOut,   // still running when the time was up; it was left running
    Stopped,    // the stop signal was raised; it was left running
};

struct RunResult {
    RunEnd end = RunEnd::NotStarted;
    int exitCode = -1;
    std::string output; // standard output, up to the limit; empty unless asked for
};

struct RunOptions {
    bool captureOutput = false;
    std::size_t outputLimit = 64 * 1024; // output beyond this is read and dropped
    int timeoutMs = -1;                  // negative: no limit
    const StopSignal* stop = nullptr;
    bool inheritInput = false; // the caller's standard input instead of an empty one (to ask for a password)
    bool outputToErrors = false; // standard output goes to the caller's standard error (Linux only)
};

// Runs a program with these arguments (each one argument of its own: nothing is read by a shell) and waits
// for its end. A program named without a "/" is looked up in PATH (on Windows as CreateProcessW looks: the
// program's folder, the current one, the system's, then PATH; each argument is quoted so that the C
// runtime's parser reads it back unchanged). Standard input is empty unless inherited;
// standard error is the caller's. A program still running at a stop or time-out is not killed: what it does
// (a package installation, say) is better finished than cut off; it is reaped when it ends.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const RunOptions& options = {});

// Replaces the running process by the program (same process id, the caller's environment, signals back to
// their defaults). Returns only when that failed. Linux only: Windows cannot replace a process.
void ReplaceProcess(const std::string& program, const std::vector<std::string>& arguments);

} // namespace platform
