/*
 * Checks the unlock exchange against a simulated device, and how CComComm opens a port with
 * retries and resets between them. Unlock cases compare the result code, the counter and the
 * requests that the device recorded. The opening tests count the waits logged by a virtual clock
 * and the lines that a reset script appends to a file. ScriptedPorts stands in for the search for
 * the device's port, so a test can decide what each attempt finds. The scripts run in the
 * background, so their output has to be waited for in real time.
 */
#include "comm/com_comm.h"

#include "device_simulator.h"
#include "pseudo_terminal.h"
#include "support/temp_dir.h"
#include "support/virtual_comm_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using devsim::FaultAction;

// An unlock that succeeds moves the counter by 4, two steps per request. A failed first request
// leaves it at 1, even when an answer of the wrong size did arrive, and a refused key at 2 + 1 =
// 3. Silence after the key still counts as success and moves the counter the full 4.
TEST(Unlock, ResultCodesAndCounter) {
    const struct {
        const char* name;
        std::vector<devsim::Fault> faults;
        int result;
        int sentFrames;       // unlock request, then the key
        std::uint8_t advance; // how far the counter moves
    } cases[] = {
        {"unlocked", {}, 0, 2, 4},
        {"status byte of the key request is not looked at", {{0x2502, FaultAction::WrongStatus}}, 0, 2, 4},
        {"no answer to the request", {{0x2502, FaultAction::NoAnswer}}, comm::kUnlockNoAnswer, 1, 1},
        {"corrupted answer to the request",
         {{0x2502, FaultAction::CorruptCheck}},
         comm::kUnlockNoAnswer,
         1,
         1},
        {"answer of 6 bytes", {{0x2502, FaultAction::ShortAnswer}}, comm::kUnlockRefused, 1, 1},
        {"answer of 8 bytes", {{0x2502, FaultAction::LongAnswer}}, comm::kUnlockRefused, 1, 1},
        {"key refused", {{0x2503, FaultAction::WrongStatus}}, comm::kUnlockKeyRefused, 2, 3},
        {"no answer to the key counts as accepted", {{0x2503, FaultAction::NoAnswer}}, 0, 2, 4},
    };
    // Starting at 253 takes the counter through its wrap: the requests go out as 254 and 0, and a
    // full unlock ends at 257 - 256 = 1.
    for (const std::uint8_t start : {std::uint8_t{0}, std::uint8_t{253}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            devsim::PseudoTerminal pty;
            devsim::DeviceScript script;
            script.faults = c.faults;
            devsim::DeviceSimulator sim(script);
            sim.Start(pty.master());
            VirtualCommClock clock;
            CComComm comm(&clock);
            ASSERT_TRUE(comm.Open(pty.portPath()));
            for (int i = 0; i < start; ++i)
                comm.AdvanceSequence();

            EXPECT_EQ(comm.Unlock(), c.result);
            EXPECT_EQ(comm.GetSequence(), static_cast<std::uint8_t>(start + c.advance));
            // The single 100 ms pause is expected in the failing cases too, so it comes before the
            // first answer is judged.
            EXPECT_EQ(clock.sleeps(), std::vector<std::uint32_t>{100}) << "the pause after the request";
            sim.Stop();
            const devsim::DeviceRecord record = sim.Record();
            // This has to stop the test on a mismatch, because the lines below index into the
            // recorded requests.
            ASSERT_EQ(record.requests.size(), static_cast<std::size_t>(c.sentFrames));
            EXPECT_EQ(record.requests[0].payload, (std::vector<std::uint8_t>{0x25, 0x02, 0x02}));
            EXPECT_EQ(record.requests[0].sequence, static_cast<std::uint8_t>(start + 1));
            if (c.sentFrames == 2) {
                EXPECT_EQ(record.requests[1].payload,
                          (std::vector<std::uint8_t>{0x25, 0x03, 0x02, 0x3C, 0xA5, 0x5A, 0xC3}));
                // The key goes out at start + 3, since the first request and its answer have
                // already used two steps.
                EXPECT_EQ(record.requests[1].sequence, static_cast<std::uint8_t>(start + 3));
            }
            EXPECT_EQ(record.layoutErrors, 0);
        }
    }
}

class OpenWithResets : public ::testing::Test {
protected:
    // Lines the reset script has written into its working directory, waiting a while for the started
    // scripts to have run (nobody waits for them).
    std::string ScriptRuns(std::size_t expected) {
        std::string runs;
        // One run writes the four bytes of "run" and a newline. The loop gives up after 100 waits
        // of 50 ms, about 5 s, and returns whatever is there, leaving the caller's comparison to
        // fail.
        for (int i = 0; i < 100; ++i) {
            runs = Exists(program / "runs.txt") ? ReadFileBytes(program / "runs.txt") : "";
            if (runs.size() >= expected * 4)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return runs;
    }

    TempDir program;
    VirtualCommClock clock;
};

// There is a reset and a 2 s wait after the third attempt as well, so three attempts give three of
// each and not two.
TEST_F(OpenWithResets, ThreeFailedAttemptsRunTheResetScriptThreeTimes) {
    program.Write("reset.sh", "echo run >> runs.txt\n");
    CComComm comm(&clock);
    comm.SetProgramFolder(program.path());
    EXPECT_FALSE(comm.Open(program / "no-such-port"));
    EXPECT_EQ(clock.sleeps(), (std::vector<std::uint32_t>{2000, 2000, 2000}));
    EXPECT_EQ(ScriptRuns(3), "run\nrun\nrun\n") << "run in the program folder, once after each attempt";
}

// No reset.sh is written here, and the attempts and waits must be the same as with one.
TEST_F(OpenWithResets, AMissingScriptLeavesOnlyTheWait) {
    CComComm comm(&clock);
    comm.SetProgramFolder(program.path());
    EXPECT_FALSE(comm.Open(program / "no-such-port"));
    EXPECT_EQ(clock.sleeps(), (std::vector<std::uint32_t>{2000, 2000, 2000}));
}

TEST_F(OpenWithResets, APortHeldElsewhereFailsAfterThreeAttempts) {
    devsim::PseudoTerminal pty;
    // The holder keeps the port open, which makes it unavailable to a second CComComm until it is
    // closed.
    CComComm holder;
    ASSERT_TRUE(holder.Open(pty.portPath()));
    CComComm comm(&clock);
    EXPECT_FALSE(comm.Open(pty.portPath()));
    EXPECT_EQ(clock.sleeps().size(), 3u);

    holder.Port().Close();
    EXPECT_TRUE(comm.Open(pty.portPath()));
    EXPECT_EQ(clock.sleeps().size(), 3u) << "a good first attempt makes no reset";
}

TEST_F(OpenWithResets, AStopEndsTheRetriesAndTheirWaits) {
    // On the real clock: a raised stop cuts the 2 s wait after the first attempt short and tries no more.
    platform::StopSignal stop;
    CComComm comm;
    comm.SetProgramFolder(program.path());
    comm.SetStopSignal(&stop);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.Raise();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(comm.Open(program / "no-such-port"));
    const auto took = std::chrono::steady_clock::now() - start;
    stopper.join();
    // The limit lies between the 200 ms after which the stop is raised and the 2000 ms of one
    // uninterrupted wait.
    EXPECT_LT(took, std::chrono::milliseconds(1500)) << "three attempts with 2 s waits would take 6 s";

    // Cleared, the waits run their full time again.
    stop.Clear();
    EXPECT_FALSE(stop.Raised());
    // The first link ran on the real clock, so the waits in this virtual clock come from the
    // second link alone.
    CComComm virtualTime(&clock);
    virtualTime.SetStopSignal(&stop);
    EXPECT_FALSE(virtualTime.Open(program / "no-such-port"));
    EXPECT_EQ(clock.sleeps(), (std::vector<std::uint32_t>{2000, 2000, 2000}));
}

// Which port to open is asked anew at each attempt, and a port that opened is taken only once it is the
// device's; nothing is written to a port that is not.
class ScriptedPorts final : public IDevicePorts {
public:
    std::vector<std::string> names; // PortNow's answers, one per attempt
    std::vector<bool> ours;         // IsDevicesPort's answers, one per port that opened
    int giveUpAfter = -1;           // attempts after which further ones cannot help
    bool retryWhenMissing = true;
    std::vector<std::string> asked; // the ports IsDevicesPort was asked about
    // PortNow marks the start of an attempt, and the other answers depend on that count. Asking
    // more often than the test has scripted makes at() throw, so an extra attempt cannot go
    // unnoticed.
    std::string PortNow() override {
        ++m_attempt;
        return names.at(static_cast<std::size_t>(m_attempt - 1));
    }
    // The port is noted before the answer is looked up, so the first question reads ours[0]. Only
    // ports that really opened use up an entry.
    bool IsDevicesPort(const std::string& port) override {
        asked.push_back(port);
        return ours.at(asked.size() - 1);
    }
    // With giveUpAfter at 1 this is false after the first PortNow and true after the second, so
    // one reset takes place before the attempts end. A value of -1 never gives up.
    bool GiveUp() const override { return giveUpAfter >= 0 && m_attempt > giveUpAfter; }
    bool RetryWhenMissing() const override { return retryWhenMissing; }
    int Attempts() const { return m_attempt; }

private:
    int m_attempt = 0;
};

TEST_F(OpenWithResets, EachAttemptAsksForTheDevicesPortAndTakesOnlyItsOwn) {
    devsim::PseudoTerminal other;
    devsim::PseudoTerminal own;
    // A live simulator sits behind the other port to record anything written to it. The own port
    // is only opened, so it needs none.
    devsim::DeviceSimulator otherDevice({});
    otherDevice.Start(other.master());
    // In the third case the empty name of the last attempt opens nothing, so IsDevicesPort is
    // asked twice although three resets take place.
    const struct {
        const char* name;
        std::vector<std::string> names;
        std::vector<bool> ours;
        int giveUpAfter;
        bool opens;
        std::vector<std::string> asked;
        std::size_t resets;
    } cases[] = {
        {"gone, then back under a new name", {"", own.portPath()}, {true}, -1, true, {own.portPath()}, 1},
        {"another device's port is closed again and the next attempt finds the own",
         {other.portPath(), own.portPath()},
         {false, true},
         -1,
         true,
         {other.portPath(), own.portPath()},
         1},
        {"never the own port",
         {other.portPath(), other.portPath(), ""},
         {false, false},
         -1,
         false,
         {other.portPath(), other.portPath()},
         3},
        {"no use trying again", {"", "x"}, {}, 1, false, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualCommClock time;
        CComComm comm(&time);
        ScriptedPorts ports;
        ports.names = c.names;
        ports.ours = c.ours;
        ports.giveUpAfter = c.giveUpAfter;
        EXPECT_EQ(comm.Open(ports), c.opens);
        EXPECT_EQ(comm.Port().IsOpen(), c.opens);
        EXPECT_EQ(ports.asked, c.asked);
        EXPECT_EQ(time.sleeps().size(), c.resets);
        // The cases share the same two terminals, so the port is given back before the next case
        // opens it.
        comm.Port().Close();
    }
    otherDevice.Stop();
    EXPECT_TRUE(otherDevice.Record().requests.empty()) << "nothing reaches a port that is not the device's";
}

// A port that does not exist, where retrying cannot bring it, is told at once: no reset script, no waits.
// Any other failure, and a missing port where the device may come back, keep their attempts.
TEST_F(OpenWithResets, AMissingPortEndsTheAttemptsAtOnceWhenRetryingCannotHelp) {
    program.Write("reset.sh", "echo run >> runs.txt\n");
    devsim::PseudoTerminal held;
    CComComm holder;
    ASSERT_TRUE(holder.Open(held.portPath()));
    const std::string missing = program / "no-such-port";
    const struct {
        const char* what;
        std::string port;
        bool retryWhenMissing;
        int attempts;
    } cases[] = {
        {"missing, nothing to wait for", missing, false, 1},
        {"no port at all, nothing to wait for", "", false, 1},
        {"missing, the device may come back", missing, true, 3},
        {"held by another program", held.portPath(), false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VirtualCommClock time;
        CComComm comm(&time);
        comm.SetProgramFolder(program.path());
        ScriptedPorts ports;
        // No entries are needed in ours, because none of these ports ever opens and IsDevicesPort
        // is not reached.
        ports.names.assign(3, c.port);
        ports.retryWhenMissing = c.retryWhenMissing;
        EXPECT_FALSE(comm.Open(ports));
        EXPECT_EQ(ports.Attempts(), c.attempts);
        EXPECT_EQ(time.sleeps().size(), static_cast<std::size_t>(c.attempts == 1 ? 0 : 3)) << "reset waits";
    }
    // All cases write to the same runs.txt. Two of them make three resets each, so 6 runs of 4
    // bytes are expected.
    EXPECT_EQ(ScriptRuns(6).size(), 6u * 4) << "the reset script ran only for the retried cases";
}

// A reset asked for directly does the same as one between attempts: one script run and one 2 s
// wait. It leaves the port closed, so the caller has to open it again.
TEST_F(OpenWithResets, ResetPortClosesThePortAndWaits) {
    program.Write("reset.sh", "echo run >> runs.txt\n");
    devsim::PseudoTerminal pty;
    CComComm comm(&clock);
    comm.SetProgramFolder(program.path());
    ASSERT_TRUE(comm.Open(pty.portPath()));
    comm.ResetPort();
    EXPECT_FALSE(comm.Port().IsOpen());
    EXPECT_EQ(clock.sleeps(), std::vector<std::uint32_t>{2000});
    EXPECT_EQ(ScriptRuns(1), "run\n");
    EXPECT_TRUE(comm.Open(pty.portPath())) << "the port opens again after the reset";
}

} // namespace
