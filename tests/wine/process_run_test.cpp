/*
 * Starts the helper args_probe.exe from the test program's own folder through platform::RunProgram
 * and checks how the run ended, its exit code and its output. The argument test compares the
 * helper's echo with the list that was sent. The other tests cover the output limit, a program
 * that does not exist and a wait cut short from outside.
 */
#include "platform/executable_path.h"
#include "platform/process_run.h"
#include "platform/stop_signal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// RunProgram on Windows: CreateProcessW with each argument quoted for the C runtime's parser, the wait on the
// process that a stop or the time limit ends, and the output captured.

namespace {

std::string Probe() {
    return (std::filesystem::path(platform::ExecutablePath()).parent_path() / "args_probe.exe").string();
}

// The echo expected from the helper. An empty argument gives a blank line, so {"plain", "two
// words", ""} becomes "plain\ntwo words\n\n" and a lost empty argument shows as a difference.
std::string Lines(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments)
        text += argument + "\n";
    return text;
}

TEST(RunProgram, ArgumentsArriveUnchangedAndTheExitCodeIsKept) {
    const std::vector<std::vector<std::string>> cases = {
        {"plain", "two words", ""},
        {"a \"quoted\" word", "ends in a backslash\\", "back\\\\\"slashes"},
        {"tab\there", "\\\\server\\share", "--exit", "7"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(Lines(arguments));
        platform::RunOptions options;
        options.captureOutput = true;
        const platform::RunResult run = platform::RunProgram(Probe(), arguments, options);
        ASSERT_EQ(run.end, platform::RunEnd::Exited);
        // The C runtime's stdout writes "\n" as "\r\n" in text mode.
        std::string output = run.output;
        for (size_t at; (at = output.find("\r\n")) != std::string::npos;)
            output.erase(at, 1);
        EXPECT_EQ(output, Lines(arguments));
        // Only the list ending in "--exit", "7" must give 7; the other two must give 0.
        EXPECT_EQ(run.exitCode, arguments.back() == "7" ? 7 : 0);
    }
}

TEST(RunProgram, OutputBeyondTheLimitIsDropped) {
    platform::RunOptions options;
    options.captureOutput = true;
    options.outputLimit = 5;
    const platform::RunResult run = platform::RunProgram(Probe(), {"abcdefgh"}, options);
    // Eight letters against a limit of five: the run still counts as a normal exit, and only the
    // text is cut.
    EXPECT_EQ(run.end, platform::RunEnd::Exited);
    EXPECT_EQ(run.output, "abcde");
}

TEST(RunProgram, AMissingProgramIsNotFound) {
    const platform::RunResult run = platform::RunProgram("no_such_program_here.exe", {});
    EXPECT_EQ(run.end, platform::RunEnd::NotFound);
}

TEST(RunProgram, AStopOrTheTimeLimitEndsTheWaitNotTheProgram) {
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "stop" : "time limit");
        for (const bool capture : {true, false}) {
            SCOPED_TRACE(capture ? "output captured" : "output not captured");
            platform::StopSignal stop;
            platform::RunOptions options;
            options.captureOutput = capture;
            options.stop = &stop;
            options.timeoutMs = stopped ? -1 : 300;
            std::thread stopper;
            if (stopped)
                stopper = std::thread([&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    stop.Raise();
                });
            const auto start = std::chrono::steady_clock::now();
            const platform::RunResult run = platform::RunProgram(Probe(), {"--sleep", "2500"}, options);
            // The helper sleeps 2500 ms and the stop or limit comes after about 300 ms, so
            // returning within 2000 ms shows that the wait did not last until the helper's own
            // end.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
            EXPECT_EQ(run.end, stopped ? platform::RunEnd::Stopped : platform::RunEnd::TimedOut);
            // Destroying a joinable std::thread ends the whole test program, and the thread uses
            // the local stop signal, so it is joined in each round. In the time limit rounds none
            // was started.
            if (stopper.joinable())
                stopper.join();
        }
    }
}

} // namespace
