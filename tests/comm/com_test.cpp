/*
 * Tests the serial port class against pseudo-terminals, with PtyPeer playing the device at the
 * other end. A port is opened, then given its line parameters with SetState, then read, written
 * and waited on; the tests cover that order, exclusive ownership, stops, a lost line and refused
 * settings. The last test goes one layer up, through CComComm, and lets the device simulator
 * report which line settings it saw. Two tests run a second thread, because a write can block
 * until the peer reads.
 */
#include "comm/com.h"
#include "comm/com_comm.h"

#include "device_simulator.h"
#include "pseudo_terminal.h"
#include "pty_peer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/wait.h>
#include <termios.h>
#include <thread>

namespace {

TEST(ComPortPath, NameRule) {
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"COM3", "COM3"},
        {"COM9", "COM9"},
        {"COM10", "\\\\.\\COM10"},
        {"COM123", "\\\\.\\COM123"},
        {"COM", "COM"},
        {"", ""},
        {"MOC12", "\\\\.\\COM12"}, // the letters are a set, not a word
        {"/dev/ttyACM0", "/dev/ttyACM0"},
        {"/dev/ttyUSB12", "/dev/ttyUSB12"},
        {"COM99999999999999999999", "\\\\.\\COM99999999999999999999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComPortPath(c.name), c.path) << c.name;
}

TEST(CCom, OpensExclusively) {
    PtyPeer peer;
    CCom first;
    CCom second;
    ASSERT_TRUE(first.Open(peer.pty.portPath()));
    EXPECT_EQ(first.PortPath(), peer.pty.portPath());
    EXPECT_FALSE(second.Open(peer.pty.portPath()));

    // Another process is kept out as well.
    const pid_t child = fork();
    // The child reports through its exit code, 0 meaning that its open was refused. It leaves with
    // _exit so that it does not run the parent's exit handlers or flush its buffered output a
    // second time.
    ASSERT_GE(child, 0);
    if (child == 0) {
        CCom other;
        _exit(other.Open(peer.pty.portPath()) ? 1 : 0);
    }
    int status = -1;
    // Waiting here also makes sure that the descriptors the child inherited are closed before the
    // port is released and opened again below.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process opened the port";

    // Closing gives the port free again, also to a reopen after a reset.
    EXPECT_TRUE(first.Close());
    EXPECT_TRUE(second.Open(peer.pty.portPath()));
    EXPECT_FALSE(first.Open(peer.pty.portPath()));
}

// The first failing open already gives up the held port; the second runs with none open. One
// target exists but is no terminal, the other does not exist. Opening the port through another
// object shows that it is really free, not just marked closed.
TEST(CCom, OpenClosesThePortItHeldEvenWhenTheNewOpenFails) {
    PtyPeer peer;
    TempDir dir;
    const std::string notATerminal = dir.Write("plain", "x");
    CCom com;
    ASSERT_TRUE(com.Open(peer.pty.portPath()));
    EXPECT_FALSE(com.Open(notATerminal));
    EXPECT_FALSE(com.Open(dir / "missing"));
    EXPECT_FALSE(com.IsOpen());
    CCom other;
    EXPECT_TRUE(other.Open(peer.pty.portPath()));
}

TEST(CCom, CloseReportsWhetherAPortWasOpen) {
    PtyPeer peer;
    CCom com;
    EXPECT_FALSE(com.Close());
    ASSERT_TRUE(com.Open(peer.pty.portPath()));
    EXPECT_TRUE(com.Close());
    EXPECT_FALSE(com.Close());
}

TEST(CCom, ReadTakesOneByteAtATimeAndNeverWaits) {
    PtyPeer peer;
    CCom com;
    ASSERT_TRUE(com.Open(peer.pty.portPath()));
    ASSERT_TRUE(com.SetState({115200, 8, 0, 0}));
    // The EE bytes are markers: a read that stored more than one byte would overwrite buffer[1].
    // With nothing received yet, Read returns 0 at once.
    std::uint8_t buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(com.Read(buffer), 0);

    peer.Send({0x01, 0x02, 0x03});
    ASSERT_EQ(com.WaitReadable(1000), platform::PortWait::Readable);
    std::vector<std::uint8_t> got;
    // The wait in the condition bounds the loop: if a byte gets lost, it times out and the
    // comparison below fails instead of the test hanging.
    while (got.size() < 3 && com.WaitReadable(1000) == platform::PortWait::Readable) {
        ASSERT_EQ(com.Read(buffer), 1);
        EXPECT_EQ(buffer[1], 0xEE) << "more than one byte stored";
        got.push_back(buffer[0]);
    }
    EXPECT_EQ(got, (std::vector<std::uint8_t>{0x01, 0x02, 0x03}));
    EXPECT_EQ(com.Read(buffer), 0);
    EXPECT_EQ(com.WaitReadable(0), platform::PortWait::TimedOut);
}

TEST(CCom, WriteSendsEverythingInOneCall) {
    PtyPeer peer;
    CCom com;
    ASSERT_TRUE(com.Open(peer.pty.portPath()));
    ASSERT_TRUE(com.SetState({115200, 8, 0, 0}));
    std::vector<std::uint8_t> data(4508);
    // 7 and 256 share no factor, so the pattern runs through all 256 byte values, among them line
    // feeds, interrupts and flow-control characters that a line not in raw mode would change or
    // act on.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7);
    std::vector<std::uint8_t> received;
    // The reader runs alongside because the terminal's buffer is finite and Write waits for room.
    // An empty chunk means that nothing came in time and ends the thread, so join cannot hang on
    // missing data.
    std::thread reader([&] {
        while (received.size() < data.size()) {
            const auto chunk = peer.Receive(2000);
            if (chunk.empty())
                break;
            received.insert(received.end(), chunk.begin(), chunk.end());
        }
    });
    EXPECT_EQ(com.Write(data.data(), data.size()), data.size());
    reader.join();
    EXPECT_EQ(received, data) << "the line must pass every byte value unchanged";
}

// A peer that stopped reading: the write ends as soon as a stop is raised, and what it left queued is gone
// rather than sent ahead of the next frame once the peer reads again.
TEST(CCom, AStopEndsAWriteThatWaitsForRoomAndDiscardsItsRest) {
    PtyPeer peer;
    CCom com;
    ASSERT_TRUE(com.Open(peer.pty.portPath()));
    ASSERT_TRUE(com.SetState({115200, 8, 0, 0}));
    // 256 KiB is far more than the terminal buffers while nobody reads, so the write is sure to be
    // waiting when the stop comes after 300 ms.
    const std::vector<std::uint8_t> data(256 * 1024, 0x5A);
    platform::StopSignal stop;
    using Clock = std::chrono::steady_clock;
    Clock::time_point stopAt{};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stopAt = Clock::now();
        stop.Raise();
    });
    // The result is 0 although the terminal took in some bytes: a stopped write does not count as
    // partly sent.
    EXPECT_EQ(com.Write(data.data(), data.size(), &stop), 0u);
    const auto ended = Clock::now();
    // stopAt is written by the other thread, so it may be read only after the join.
    stopper.join();
    EXPECT_LT(ended - stopAt, std::chrono::milliseconds(500));
    // Only what the peer's own input buffer had already taken in may still arrive.
    const std::vector<std::uint8_t> left = peer.Receive(100);
    EXPECT_LE(left.size(), 4096u);

    const std::vector<std::uint8_t> next{1, 2, 3};
    // The stop is cleared first so that it does not end this write too. The peer was drained
    // above, so receiving exactly 1, 2, 3 shows that no 5A byte was left in the queue.
    stop.Clear();
    EXPECT_EQ(com.Write(next.data(), next.size(), &stop), next.size());
    EXPECT_EQ(peer.Receive(), next);
}

TEST(CCom, HangUpIsALostLineNotAnEndlessStreamOfEmptyReads) {
    PtyPeer peer;
    CCom com;
    ASSERT_TRUE(com.Open(peer.pty.portPath()));
    ASSERT_TRUE(com.SetState({115200, 8, 0, 0}));
    peer.pty.Unplug();
    // A hung-up terminal may still look readable once; the empty read that follows tells the truth.
    std::uint8_t b = 0;
    // Starting from Readable lets the loop run at least once. Up to three rounds of an empty read
    // and a wait are allowed before the loss must be reported, and afterwards it has to stay
    // reported.
    platform::PortWait wait = platform::PortWait::Readable;
    for (int round = 0; round < 3 && wait != platform::PortWait::LineLost; ++round) {
        EXPECT_EQ(com.Read(&b), 0);
        wait = com.WaitReadable(5000);
    }
    EXPECT_EQ(wait, platform::PortWait::LineLost);
    EXPECT_EQ(com.WaitReadable(5000), platform::PortWait::LineLost);
}

TEST(CCom, SetStateKeepsTheDriversFlowControl) {
    // Both settings are tried, since a SetState that forced flow control on or off would pass with
    // one of them. On Linux the termios calls on the master reach the settings of the port side,
    // so the test can prepare and inspect them without opening the port itself.
    for (const bool hardwareFlow : {false, true}) {
        PtyPeer peer;
        termios tio{};
        ASSERT_EQ(tcgetattr(peer.pty.master(), &tio), 0);
        tio.c_cflag = hardwareFlow ? (tio.c_cflag | CRTSCTS) : (tio.c_cflag & ~CRTSCTS);
        ASSERT_EQ(tcsetattr(peer.pty.master(), TCSANOW, &tio), 0);

        CCom com;
        ASSERT_TRUE(com.Open(peer.pty.portPath()));
        ASSERT_TRUE(com.SetState({115200, 8, 0, 0}));
        ASSERT_EQ(tcgetattr(peer.pty.master(), &tio), 0);
        EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, hardwareFlow);
        EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B115200));
    }
}

// One value at a time is out of range: the speed, the data bits, then the third parameter. The
// accepted call at the end shows that the refusals leave the port usable and that settings other
// than the usual ones work.
TEST(CCom, SetStateRefusesParametersTheLineCannotTake) {
    PtyPeer peer;
    CCom com;
    EXPECT_FALSE(com.SetState({115200, 8, 0, 0})) << "no port open";
    ASSERT_TRUE(com.Open(peer.pty.portPath()));
    EXPECT_FALSE(com.SetState({115201, 8, 0, 0}));
    EXPECT_FALSE(com.SetState({115200, 9, 0, 0}));
    EXPECT_FALSE(com.SetState({115200, 8, 3, 0}));
    EXPECT_TRUE(com.SetState({9600, 7, 2, 2}));
}

TEST(CComComm, TheDeviceSeesARaw115200EightNOneLine) {
    devsim::PseudoTerminal pty;
    // The terminal starts in its cooked default (echo, line editing), which the open must replace.
    devsim::DeviceSimulator sim({});
    sim.Start(pty.master());
    CComComm comm;
    ASSERT_TRUE(comm.Open(pty.portPath()));
    std::uint8_t answer[comm::kAnswerBufferSize];
    const std::uint8_t query[] = {0x21, 0x14};
    // No SetState is called here, so Open has to set up the line itself. The result, 4, is the
    // length of the answer's payload without header, sequence and check byte.
    EXPECT_EQ(comm.Transact(query, 2, answer), 4);
    // The simulator is stopped before its record is read, so its thread no longer changes it.
    // Exactly one request means that the query was not repeated.
    sim.Stop();
    const devsim::DeviceRecord record = sim.Record();
    ASSERT_EQ(record.requests.size(), 1u);
    const devsim::LineView& line = record.requests[0].line;
    ASSERT_TRUE(line.known);
    EXPECT_EQ(line.baudRate, 115200u);
    EXPECT_EQ(line.dataBits, 8);
    EXPECT_FALSE(line.parity);
    EXPECT_EQ(line.stopBits, 1);
    EXPECT_TRUE(line.raw);
}

} // namespace
