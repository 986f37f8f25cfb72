/*
 * Checks how platform::RunProgram starts a program, collects its output and reports how the wait
 * ended: exit, signal, program not found, stop or timeout. Script cases go through Shell, which
 * turns capturing on; the others call RunProgram directly, so that no shell stands between the
 * arguments and the program.
 */
#include "platform/process_run.h"
#include "platform/stop_signal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <pthread.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

platform::RunResult Shell(const std::string& script, platform::RunOptions options = {}) {
    options.captureOutput = true;
    return platform::RunProgram("sh", {"-c", script}, options);
}

TEST(RunProgram, ExitStatusOutputAndMissingPrograms) {
    const platform::RunResult ok = Shell("printf 'a b\\n'; exit 0");
    EXPECT_EQ(ok.end, platform::RunEnd::Exited);
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_EQ(ok.output, "a b\n");
    const platform::RunResult failed = Shell("exit 42");
    EXPECT_EQ(failed.end, platform::RunEnd::Exited);
    EXPECT_EQ(failed.exitCode, 42);
    // "$$" is the shell's own process id, so the shell itself dies by the signal and has no exit
    // status to report.
    EXPECT_EQ(Shell("kill -TERM $$").end, platform::RunEnd::Signalled);
    EXPECT_EQ(platform::RunProgram("/nonexistent/installer", {}).end, platform::RunEnd::NotFound);
    EXPECT_EQ(platform::RunProgram("no-such-program-anywhere", {}).end, platform::RunEnd::NotFound);
    // Each argument is one argument: nothing in it reaches a shell.
    platform::RunOptions capture;
    capture.captureOutput = true;
    // printf repeats its format for each argument, so the bars show where one ends: "a b" stays
    // whole and "$(reboot)" is printed as text.
    EXPECT_EQ(platform::RunProgram("printf", {"%s|", "a b", "$(reboot)", ";x"}, capture).output,
              "a b|$(reboot)|;x|");
}

TEST(RunProgram, OutputBeyondTheLimitIsDropped) {
    platform::RunOptions options;
    options.outputLimit = 10;
    // 100000 bytes are more than a Linux pipe holds by default (64 KiB), so a runner that stopped
    // reading after 10 but kept the pipe open would leave the script blocked and never see it
    // exit.
    const platform::RunResult run = Shell("head -c 100000 /dev/zero | tr '\\0' x", options);
    EXPECT_EQ(run.end, platform::RunEnd::Exited);
    EXPECT_EQ(run.output, std::string(10, 'x'));
}

// The programs outlive the test by design, and CTest waits for the output they inherited: they sleep briefly.
TEST(RunProgram, AStopOrTheTimeEndsTheWaitAndLeavesTheProgramRunning) {
    platform::StopSignal stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.Raise();
    });
    platform::RunOptions options;
    options.stop = &stop;
    auto start = Clock::now();
    const platform::RunResult stopped = platform::RunProgram("sleep", {"5"}, options);
    stopper.join();
    EXPECT_EQ(stopped.end, platform::RunEnd::Stopped);
    // Three seconds leave room for a slow machine yet stay below the program's five, so waiting
    // for its end would fail here.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));

    platform::RunOptions timed;
    timed.timeoutMs = 200;
    // The sleeping program keeps the output pipe open, so the time limit must also end the
    // reading, not just the wait for the exit.
    timed.captureOutput = true;
    start = Clock::now();
    EXPECT_EQ(platform::RunProgram("sleep", {"5"}, timed).end, platform::RunEnd::TimedOut);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
}

// A front-end that takes Ctrl-C and SIGTERM itself blocks them and ignores broken pipes; the installer it
// starts must be interruptible as usual.
TEST(RunProgram, TheProgramStartsWithDefaultSignals) {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    sigset_t previous;
    // Blocked and ignored signals are inherited through fork and exec, so without a reset in the
    // child they would reach the program.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &previous), 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previousPipe {};
    sigaction(SIGPIPE, &ignore, &previousPipe);
    // grep reads its own status here, having inherited its signal state from the shell that
    // RunProgram started.
    const platform::RunResult run = Shell("grep -E '^Sig(Blk|Ign)' /proc/self/status");
    sigaction(SIGPIPE, &previousPipe, nullptr);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    ASSERT_EQ(run.end, platform::RunEnd::Exited);
    const size_t blk = run.output.find("SigBlk:");
    const size_t ign = run.output.find("SigIgn:");
    ASSERT_NE(blk, std::string::npos) << run.output;
    ASSERT_NE(ign, std::string::npos) << run.output;
    // Skips the 7 characters of "SigBlk:"; strtoull passes over the tab and reads the hexadecimal
    // mask.
    EXPECT_EQ(std::strtoull(run.output.c_str() + blk + 7, nullptr, 16), 0u) << run.output;
    const unsigned long long ignored = std::strtoull(run.output.c_str() + ign + 7, nullptr, 16);
    // Signal n is bit n - 1 of the mask: SIGPIPE is 13 on Linux, so bit 12, 0x1000, must be clear.
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << run.output;
}

} // namespace
