/*
 * Checks how CComComm builds request frames, picks answer frames out of a byte stream and pairs an
 * answer with its request. The parser is first driven directly through FeedByte and TakeFrame,
 * with no port open. Later tests open a pseudo-terminal whose far side is either PtyPeer, which
 * sends exact bytes, or a scripted device simulator. Where a VirtualCommClock is set, the tests
 * read a call's waiting time from its tick count instead of measuring real time. Parser state and
 * sequence counter live in the CComComm object and carry over from call to call, which several
 * tests rely on.
 */
#include "comm/com_comm.h"

#include "byte_join.h"

#include "device_simulator.h"
#include "pseudo_terminal.h"
#include "pty_peer.h"
#include "support/virtual_comm_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The check byte is the XOR of the body alone, without the 55 AA header: for the body F8 F0 00 01
// 09 it is 00. The length field is part of the body and is not compared with its size, so callers
// can build frames with lengths that the parser must refuse.
Bytes AnswerFrame(const Bytes& body) {
    // body: bytes from offset 2 up to the check byte, which is added
    Bytes frame{0x55, 0xAA};
    frame.insert(frame.end(), body.begin(), body.end());
    std::uint8_t check = 0;
    for (std::uint8_t b : body)
        check ^= b;
    frame.push_back(check);
    return frame;
}

// Length field and real body size are separate arguments. The length counts the sequence byte and
// the payload but not the check byte, so length 4092 gives a frame of 2 + 2 + 2 + 4092 + 1 = 4099
// bytes.
Bytes FrameWithLength(unsigned lengthField, std::size_t bodyBytes) {
    Bytes body{0xF8, 0xF0, static_cast<std::uint8_t>(lengthField >> 8),
               static_cast<std::uint8_t>(lengthField)};
    // The first counted byte is the sequence value, 07. The filler after it stays between 60 and
    // 7E, so it can never look like the 55 AA header.
    for (std::size_t i = 0; i < bodyBytes; ++i)
        body.push_back(static_cast<std::uint8_t>(i == 0 ? 0x07 : 0x60 + i % 31));
    return AnswerFrame(body);
}

// Length 5 covers the sequence byte 02 and the four payload bytes 61 14 00 00. The check is F8 ^
// F0 ^ 05 ^ 02 ^ 61 ^ 14 = 7A.
const Bytes kModeAnswer{0x55, 0xAA, 0xF8, 0xF0, 0x00, 0x05, 0x02, 0x61, 0x14, 0x00, 0x00, 0x7A};

// Positions (from 0) of the bytes at which FeedByte reported a complete frame.
std::vector<std::size_t> Completions(CComComm& comm, const Bytes& bytes) {
    std::vector<std::size_t> at;
    // Feeding goes on after a completed or dropped frame, so one input can also show whether the
    // parser finds the next frame.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (comm.FeedByte(bytes[i]))
            at.push_back(i);
    return at;
}

TEST(FeedByte, AcceptsOnlyWellFormedAnswerFrames) {
    Bytes wrongCheck = kModeAnswer;
    wrongCheck.back() ^= 0x01;
    // This frame and the next carry a correct check byte, so their results depend on the tag
    // alone. A different fourth byte is let through, while a third byte other than F8 is refused.
    Bytes otherFourth = AnswerFrame({0xF8, 0x00, 0x00, 0x05, 0x02, 0x61, 0x14, 0x00, 0x00});
    Bytes requestDirection = AnswerFrame({0xF0, 0xF8, 0x00, 0x05, 0x02, 0x61, 0x14, 0x00, 0x00});
    // The second 55 arrives where AA is due. It is not taken as a new header start, so the whole
    // frame behind it is lost.
    const Bytes brokenHeader = Join({{0x55}, kModeAnswer}); // 55 55 AA F8 ...
    // 4092 is the largest length that yields a frame. 4093 is still read to its end and only then
    // dropped, whereas 0 and anything from 4094 up are refused as soon as the length is known.
    const Bytes longest = FrameWithLength(4092, 4092);
    const Bytes tooLong = FrameWithLength(4093, 4093);

    // Completions are indexes of the last byte of a frame. Four garbage bytes put the end at 4 +
    // 11 = 15, a broken frame of 12 bytes puts it at 12 + 11 = 23, and a refused six-byte start
    // puts it at 6 + 11 = 17.
    const struct {
        const char* name;
        Bytes input;
        std::vector<std::size_t> completions;
    } cases[] = {
        {"answer frame", kModeAnswer, {11}},
        {"wrong check byte", wrongCheck, {}},
        {"fourth byte not F0", otherFourth, {11}},
        {"third byte not F8", requestDirection, {}},
        {"55 55 AA F8", brokenHeader, {}},
        {"garbage then frame", Join({{0x00, 0xAA, 0x55, 0x00}, kModeAnswer}), {15}},
        {"wrong check then frame", Join({wrongCheck, kModeAnswer}), {23}},
        {"length 4092", longest, {4098}},
        {"length 4093, dropped at its check byte", tooLong, {}},
        {"length 1, empty payload", AnswerFrame({0xF8, 0xF0, 0x00, 0x01, 0x09}), {7}},
        // A length that is refused drops the frame at once: the next frame is taken in right away.
        {"length 0", Join({{0x55, 0xAA, 0xF8, 0xF0, 0x00, 0x00}, kModeAnswer}), {17}},
        {"length 4094", Join({{0x55, 0xAA, 0xF8, 0xF0, 0x0F, 0xFE}, kModeAnswer}), {17}},
        {"length 0xFFFF", Join({{0x55, 0xAA, 0xF8, 0xF0, 0xFF, 0xFF}, kModeAnswer}), {17}},
        // An accepted length swallows what follows as the frame's body.
        {"length 4093 swallows", Join({{0x55, 0xAA, 0xF8, 0xF0, 0x0F, 0xFD}, kModeAnswer}), {}},
        {"length 4092 swallows", Join({{0x55, 0xAA, 0xF8, 0xF0, 0x0F, 0xFC}, kModeAnswer}), {}},
    };
    for (const auto& c : cases) {
        // Each case needs a parser of its own, because the cases that swallow the next frame leave
        // theirs in the middle of a body.
        CComComm comm;
        EXPECT_EQ(Completions(comm, c.input), c.completions) << c.name;
    }
}

// TakeFrame returns the payload size without the sequence byte, and the answer code is the first
// two payload bytes with the first one as the high byte.
TEST(FeedByte, ReportsPayloadAndAnswerCodeOfTheFrame) {
    CComComm comm;
    ASSERT_EQ(Completions(comm, kModeAnswer).size(), 1u);
    std::uint8_t answer[comm::kAnswerBufferSize] = {};
    EXPECT_EQ(comm.TakeFrame(answer), 4);
    EXPECT_EQ(Bytes(answer, answer + 4), (Bytes{0x61, 0x14, 0x00, 0x00}));
    EXPECT_EQ(comm.GetAnswerCode(), 0x6114);

    const Bytes longest = FrameWithLength(4092, 4092);
    ASSERT_EQ(Completions(comm, longest).size(), 1u);
    EXPECT_EQ(comm.TakeFrame(answer), 4091);
    // The payload starts at offset 7, after header, tag, length and sequence byte, and stops
    // before the check byte: 4099 - 7 - 1 = 4091 bytes.
    EXPECT_EQ(Bytes(answer, answer + 4091), Bytes(longest.begin() + 7, longest.end() - 1));
}

// Keeps a CComComm opened on a pseudo-terminal. The order of the members matters: comm is declared
// after peer and clock, so it is destroyed first, while the clock it points to still exists.
class FrameOnPty : public ::testing::Test {
protected:
    void SetUp() override {
        comm.SetClock(&clock);
        ASSERT_TRUE(comm.Open(peer.pty.portPath()));
    }
    PtyPeer peer;
    VirtualCommClock clock;
    CComComm comm;
    std::uint8_t answer[comm::kAnswerBufferSize] = {};
};

// A request is the payload plus 8 bytes: header, tag, length, sequence and check. The length is 2
// + 1 = 3, and the check 3F is the XOR from F0 through 14. An empty payload may come with a null
// pointer and still gives a full frame of length 1.
TEST_F(FrameOnPty, SendFrameLaysOutTheRequest) {
    comm.AdvanceSequence();
    const std::uint8_t query[] = {0x21, 0x14};
    EXPECT_EQ(comm.SendFrame(query, 2), 10);
    EXPECT_EQ(peer.Receive(), (Bytes{0x55, 0xAA, 0xF0, 0xF8, 0x00, 0x03, 0x01, 0x21, 0x14, 0x3F}));
    EXPECT_EQ(comm.GetSequence(), 1) << "SendFrame never moves the counter";

    EXPECT_EQ(comm.SendFrame(nullptr, 0), 8);
    EXPECT_EQ(peer.Receive(), (Bytes{0x55, 0xAA, 0xF0, 0xF8, 0x00, 0x01, 0x01, 0x08}));
}

TEST_F(FrameOnPty, SendFrameTakesAtMost4500PayloadBytes) {
    Bytes payload(4501, 0xA5);
    EXPECT_EQ(comm.SendFrame(payload.data(), 4501), comm::kSendTooLong);
    // An oversized payload is refused before anything is written, so the peer must see no partial
    // frame.
    EXPECT_TRUE(peer.Receive(100).empty());

    std::vector<std::uint8_t> sent;
    // A pseudo-terminal buffers only a limited amount, so the frame is drained on a second thread
    // while SendFrame is still writing. The vector sent belongs to that thread until the join.
    std::thread reader([&] {
        while (sent.size() < 4508) {
            const Bytes chunk = peer.Receive(2000);
            if (chunk.empty())
                break;
            sent.insert(sent.end(), chunk.begin(), chunk.end());
        }
    });
    EXPECT_EQ(comm.SendFrame(payload.data(), 4500), 4508);
    reader.join();
    ASSERT_EQ(sent.size(), 4508u);
    // The length field is 4500 + 1 = 4501, which is 0x1195.
    EXPECT_EQ(sent[4], 0x11);
    EXPECT_EQ(sent[5], 0x95);
    std::uint8_t check = 0;
    // XOR over the body and its own check byte cancels to 0 when the check is right.
    for (std::size_t i = 2; i < sent.size(); ++i)
        check ^= sent[i];
    EXPECT_EQ(check, 0);
}

TEST_F(FrameOnPty, ReceiveFrameTakesAnAnswerAndSkipsABrokenOne) {
    Bytes wrongCheck(kModeAnswer.begin(), kModeAnswer.end() - 1);
    wrongCheck.push_back(0x7B);
    peer.Send(Join({wrongCheck, kModeAnswer}));
    EXPECT_EQ(comm.ReceiveFrame(answer), 4);
    EXPECT_EQ(Bytes(answer, answer + 4), (Bytes{0x61, 0x14, 0x00, 0x00}));
    EXPECT_EQ(comm.GetAnswerCode(), 0x6114);
}

TEST_F(FrameOnPty, ReceiveFrameTakesTheLongestAnswer) {
    const Bytes longest = FrameWithLength(4092, 4092);
    peer.Send(longest);
    EXPECT_EQ(comm.ReceiveFrame(answer), 4091);
}

// FeedByte does complete this frame, but ReceiveFrame returns its payload size, 0, which is also
// the result when nothing arrives.
TEST_F(FrameOnPty, EmptyAnswerCountsAsNone) {
    peer.Send(AnswerFrame({0xF8, 0xF0, 0x00, 0x01, 0x09}));
    EXPECT_EQ(comm.ReceiveFrame(answer), 0);
}

TEST_F(FrameOnPty, SilenceEndsTheWaitAfterTenSecondsWithoutSpinning) {
    const std::uint32_t start = clock.TickCount();
    EXPECT_EQ(comm.ReceiveFrame(answer), 0);
    EXPECT_GE(clock.TickCount() - start, 10000u);
    // The number of waits tells one long sleep apart from many short polls that would add up to
    // the same 10 s.
    EXPECT_LE(clock.waits(), 2) << "the wait must sleep on the port, not poll it";
}

// The three bytes sent first stay in the parser when the gap ends the call. The second send starts
// at offset 3 with F0 and completes the same frame, so a timeout must not reset the parser.
TEST_F(FrameOnPty, AGapEndsTheWaitAndTheNextCallContinuesTheFrame) {
    peer.Send({0x55, 0xAA, 0xF8});
    const std::uint32_t start = clock.TickCount();
    EXPECT_EQ(comm.ReceiveFrame(answer), 0);
    const std::uint32_t spent = clock.TickCount() - start;
    EXPECT_GT(spent, 100u);
    EXPECT_LT(spent, 10000u) << "the gap, not the whole wait, ended the call";

    peer.Send(Bytes(kModeAnswer.begin() + 3, kModeAnswer.end()));
    EXPECT_EQ(comm.ReceiveFrame(answer), 4);
    EXPECT_EQ(comm.GetAnswerCode(), 0x6114);
}

TEST_F(FrameOnPty, AnUnpluggedDeviceEndsTheWaitAtOnce) {
    peer.pty.Unplug();
    const std::uint32_t start = clock.TickCount();
    EXPECT_EQ(comm.ReceiveFrame(answer), 0);
    EXPECT_LT(clock.TickCount() - start, 10000u);
}

// Transact moves the counter once before sending and once more when an answer arrives. From 0 the
// first query goes out as 1 and ends at 2, the unanswered one goes out as 3 and stays there, and
// the last goes out as 4 and ends at 5.
TEST(Transact, AdvancesTheCounterOnceMoreOnlyForAnAnswer) {
    devsim::PseudoTerminal pty;
    devsim::DeviceScript script;
    // Only the second 0x2114 request goes unanswered; the first and third get their answers.
    script.faults.push_back({0x2114, devsim::FaultAction::NoAnswer, 2, 1});
    devsim::DeviceSimulator sim(script);
    sim.Start(pty.master());
    VirtualCommClock clock;
    CComComm comm(&clock);
    ASSERT_TRUE(comm.Open(pty.portPath()));
    std::uint8_t answer[comm::kAnswerBufferSize] = {};
    const std::uint8_t query[] = {0x21, 0x14};

    EXPECT_EQ(comm.Transact(query, 2, answer), 4);
    EXPECT_EQ(comm.GetSequence(), 2);
    EXPECT_EQ(comm.Transact(query, 2, answer), comm::kNoAnswer);
    EXPECT_EQ(comm.GetSequence(), 3);
    EXPECT_EQ(comm.Transact(query, 2, answer), 4);
    EXPECT_EQ(comm.GetSequence(), 5);
    sim.Stop();
    EXPECT_EQ(sim.Record().Sequences(), (std::vector<std::uint8_t>{1, 3, 4}));
}

TEST(Transact, CounterWrapsAt256) {
    devsim::PseudoTerminal pty;
    devsim::DeviceSimulator sim({});
    sim.Start(pty.master());
    CComComm comm;
    ASSERT_TRUE(comm.Open(pty.portPath()));
    // After 254 steps the query is sent as 255, and the step for its answer wraps the 8-bit
    // counter to 0.
    for (int i = 0; i < 254; ++i)
        comm.AdvanceSequence();
    std::uint8_t answer[comm::kAnswerBufferSize] = {};
    const std::uint8_t query[] = {0x21, 0x14};
    EXPECT_EQ(comm.Transact(query, 2, answer), 4);
    EXPECT_EQ(comm.GetSequence(), 0);
    sim.Stop();
    EXPECT_EQ(sim.Record().Sequences(), (std::vector<std::uint8_t>{255}));
    EXPECT_EQ(sim.Record().sequenceErrors, 0);
}

} // namespace

namespace {

// The three queries of a case share one connection, so the results also show whether the link
// recovers after a fault. A corrupted answer is dropped and looks like silence to Transact.
TEST(Transact, ScriptedDeviceFaults) {
    using devsim::FaultAction;
    const struct {
        const char* name;
        devsim::DeviceScript script;
        std::vector<int> results; // of three mode queries in a row
    } cases[] = {
        {"late answer, well within the wait",
         [] {
             devsim::DeviceScript s;
             s.faults.push_back({0x2114, FaultAction::Delay, 2, 1, -1, 60});
             return s;
         }(),
         {4, 4, 4}},
        {"silent after two requests",
         [] {
             devsim::DeviceScript s;
             s.silenceAfter = 2;
             return s;
         }(),
         {4, 4, comm::kNoAnswer}},
        {"corrupted check byte",
         [] {
             devsim::DeviceScript s;
             s.faults.push_back({0x2114, FaultAction::CorruptCheck, 1, 1});
             return s;
         }(),
         {comm::kNoAnswer, 4, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh terminal, simulator and link per case keep request counts and leftover bytes
        // from reaching the next one.
        devsim::PseudoTerminal pty;
        devsim::DeviceSimulator sim(c.script);
        sim.Start(pty.master());
        VirtualCommClock clock;
        CComComm comm(&clock);
        ASSERT_TRUE(comm.Open(pty.portPath()));
        std::uint8_t answer[comm::kAnswerBufferSize] = {};
        const std::uint8_t query[] = {0x21, 0x14};
        std::vector<int> results;
        for (int i = 0; i < 3; ++i)
            results.push_back(comm.Transact(query, 2, answer));
        EXPECT_EQ(results, c.results);
    }
}

} // namespace

namespace {

// Each look at the clock finds 200 ms more gone, as on a slow line carrying an endless stream.
class FastClock : public VirtualCommClock {
public:
    // Time moves before it is read, so 50 looks at the clock use up the 10,000 ms wait without any
    // real delay.
    std::uint32_t TickCount() override {
        Advance(200);
        return VirtualCommClock::TickCount();
    }
};

TEST(ReceiveFrame, ADeviceThatNeverStopsSendingStillEndsTheWait) {
    PtyPeer peer;
    FastClock clock;
    CComComm comm(&clock);
    ASSERT_TRUE(comm.Open(peer.pty.portPath()));
    // Zero bytes never start a frame, so only the time limit can end the call while data keeps
    // coming.
    peer.Send(std::vector<std::uint8_t>(3000, 0x00));
    ASSERT_EQ(comm.Port().WaitReadable(1000), platform::PortWait::Readable);
    std::uint8_t answer[comm::kAnswerBufferSize];
    EXPECT_EQ(comm.ReceiveFrame(answer), 0);
    // Bytes still unread show that the call stopped on its limit and not because the line ran dry.
    EXPECT_EQ(comm.Port().WaitReadable(0), platform::PortWait::Readable) << "the wait ran on past its 10 s";
}

} // namespace

namespace {

// The answer a stopped job's data block gets after the job has gone: 64 03 00.
const Bytes kLateBlockAnswer = AnswerFrame({0xF8, 0xF0, 0x00, 0x04, 0x07, 0x64, 0x03, 0x00});
// Its length of 1 covers only the sequence byte 09, so there is no answer code to compare with a
// request.
const Bytes kEmptyAnswer = AnswerFrame({0xF8, 0xF0, 0x00, 0x01, 0x09});

TEST_F(FrameOnPty, AnswersToOtherRequestsAreDroppedAndTheWaitGoesOn) {
    const std::uint8_t query[] = {0x21, 0x14};
    const struct {
        const char* name;
        Bytes before; // what arrives ahead of the mode query's answer
    } cases[] = {
        {"a late data-block answer", kLateBlockAnswer},
        {"two late answers", Join({kLateBlockAnswer, kLateBlockAnswer})},
        {"an empty answer", kEmptyAnswer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 0xEE filler makes a write past the four answer bytes, or one left by a dropped
        // frame, visible in the fifth byte.
        std::fill(std::begin(answer), std::end(answer), 0xEE);
        peer.Send(c.before);
        // The real answer comes well after the gap that ends a frame: the wait is for the answer, not a
        // frame.
        std::thread later([&] {
            // The real sleeps give Transact time to read the unrelated frames and block again.
            // Advancing the virtual clock by 500 ms in between passes the frame gap but stays well
            // inside the 10 s wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            clock.Advance(500);
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            peer.Send(kModeAnswer);
        });
        const int got = comm.Transact(query, 2, answer);
        later.join();
        EXPECT_EQ(got, 4);
        EXPECT_EQ(Bytes(answer, answer + 5), (Bytes{0x61, 0x14, 0x00, 0x00, 0xEE}))
            << "only the answer itself is copied";
        EXPECT_EQ(comm.GetAnswerCode(), 0x6114);
        // Takes the query off the line so that it doesn't pile up for the next case.
        peer.Receive(100);
    }
}

// A frame that does not match must neither restart nor shorten the wait, and neither its payload
// nor its code may reach the caller.
TEST_F(FrameOnPty, AnAnswerToAnotherRequestDoesNotEndTheWaitEarly) {
    const std::uint8_t query[] = {0x21, 0x14};
    peer.Send(kLateBlockAnswer);
    const std::uint32_t start = clock.TickCount();
    EXPECT_EQ(comm.Transact(query, 2, answer), comm::kNoAnswer);
    EXPECT_GE(clock.TickCount() - start, comm::kAnswerWaitMs);
    EXPECT_EQ(answer[0], 0) << "a dropped frame leaves the answer buffer alone";
    EXPECT_NE(comm.GetAnswerCode(), 0x6403);
}

// No request has gone out on this connection, so there is nothing to match against and
// ReceiveFrame accepts any non-empty answer.
TEST_F(FrameOnPty, WithoutARequestAnyAnswerIsTaken) {
    peer.Send(kLateBlockAnswer);
    EXPECT_EQ(comm.ReceiveFrame(answer), 3);
    EXPECT_EQ(comm.GetAnswerCode(), 0x6403);
}

TEST_F(FrameOnPty, OpeningDiscardsWhatWasWaitingAndAHalfFrame) {
    // A half answer taken in before the port was closed, and a whole one left in the line.
    peer.Send({0x55, 0xAA, 0xF8, 0xF0, 0x00});
    EXPECT_EQ(comm.ReceiveFrame(answer), 0);
    peer.Send(kModeAnswer);
    // Waiting until the stale answer is readable makes sure that it is on the line before the port
    // is opened again.
    ASSERT_EQ(comm.Port().WaitReadable(1000), platform::PortWait::Readable);
    ASSERT_TRUE(comm.Open(peer.pty.portPath()));

    // Had the half frame survived, these bytes would complete it with a wrong check and be lost; had the line
    // kept its bytes, the first call would see the stale answer.
    peer.Send(kModeAnswer);
    // The stale and the new answer are identical, so only the count of successful calls can show
    // that one of them was discarded.
    EXPECT_EQ(comm.ReceiveFrame(answer), 4);
    EXPECT_EQ(comm.ReceiveFrame(answer), 0) << "only the answer sent after the opening arrives";
}

// The key bytes 11 22 33 44 from the first answer must come back unchanged in the second request,
// even with an unrelated frame ahead of each answer.
TEST_F(FrameOnPty, TheUnlockExchangeTakesOnlyItsOwnAnswers) {
    // Answers 65 02 x k0..k3 and 65 03 x 00, each after a late block answer.
    const Bytes request =
        AnswerFrame({0xF8, 0xF0, 0x00, 0x08, 0x01, 0x65, 0x02, 0x00, 0x11, 0x22, 0x33, 0x44});
    const Bytes key = AnswerFrame({0xF8, 0xF0, 0x00, 0x05, 0x03, 0x65, 0x03, 0x00, 0x00});
    std::thread device([&] {
        peer.Receive(2000); // the unlock request
        peer.Send(Join({kLateBlockAnswer, request}));
        const Bytes sentKey = peer.Receive(2000);
        ASSERT_GE(sentKey.size(), 14u);
        // The key request's payload starts at offset 7 with 25 03 02, which puts the four key
        // bytes at offsets 10 to 13.
        EXPECT_EQ(Bytes(sentKey.begin() + 10, sentKey.begin() + 14), (Bytes{0x11, 0x22, 0x33, 0x44}));
        peer.Send(Join({kLateBlockAnswer, key}));
    });
    EXPECT_EQ(comm.Unlock(), 0);
    device.join();
}

TEST_F(FrameOnPty, TheLogNamesADroppedAnswer) {
    const std::string folder = ::testing::TempDir() + "drop-log-" + std::to_string(::getpid());
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    // CreateLog places the log under the current directory, so the test enters its scratch folder
    // just for that call and then goes back.
    ASSERT_EQ(::chdir(folder.c_str()), 0);
    ASSERT_TRUE(comm.CreateLog());
    ASSERT_EQ(::chdir(previous), 0);

    const std::uint8_t query[] = {0x21, 0x14};
    peer.Send(Join({kLateBlockAnswer, kModeAnswer}));
    EXPECT_EQ(comm.Transact(query, 2, answer), 4);
    // Each line is flushed as it is written; the log names its own file.
    ASSERT_EQ(comm.LogPath().rfind(folder + "/log/", 0), 0u) << comm.LogPath();
    // Binary mode keeps the line ending as written, since the expected text includes the carriage
    // return.
    std::ifstream in(comm.LogPath(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find("Dropped: 0X64,0X03 does not answer 0X21,0X14\r\n"), std::string::npos) << text;
    std::filesystem::remove_all(folder);
}

} // namespace
