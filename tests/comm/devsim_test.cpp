// The simulator judges the host in every end-to-end test, so its own reading of the protocol is checked here
// against frames written out by hand.
#include "device_model.h"
#include "device_simulator.h"
#include "pseudo_terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Feeds the bytes one by one, as they would arrive on a line, and collects a frame whenever a byte
// completes one. The parser lives for one call, so no partial frame carries over; stray restarts
// at zero and counts the bytes that belonged to no request.
std::vector<devsim::RequestFrame> Parse(const Bytes& bytes, std::size_t& stray) {
    devsim::RequestParser parser;
    std::vector<devsim::RequestFrame> frames;
    stray = 0;
    for (std::uint8_t b : bytes) {
        devsim::RequestFrame frame;
        if (parser.Feed(b, frame, stray))
            frames.push_back(frame);
    }
    return frames;
}

TEST(DeviceSimulator, ReadsRequestFrames) {
    // After 55 AA come the direction F0 F8, the length 00 03 (sequence byte plus two payload
    // bytes), the sequence 01, the payload 21 14 and the check byte. The check is the XOR of
    // everything after 55 AA: F0 ^ F8 ^ 00 ^ 03 ^ 01 ^ 21 ^ 14 = 3F.
    const Bytes modeQuery{0x55, 0xAA, 0xF0, 0xF8, 0x00, 0x03, 0x01, 0x21, 0x14, 0x3F};
    Bytes wrongCheck = modeQuery;
    wrongCheck[9] = 0x3E;
    std::size_t stray = 0;

    auto frames = Parse(modeQuery, stray);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].sequence, 1);
    EXPECT_EQ(frames[0].payload, (Bytes{0x21, 0x14}));
    EXPECT_TRUE(frames[0].checkOk);

    // A wrong check byte still yields a frame, marked as bad, so that the caller can tell a
    // damaged request from silence.
    frames = Parse(wrongCheck, stray);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_FALSE(frames[0].checkOk);

    // 55 AA looks like a start until F8 shows the wrong direction. All five bytes then count as
    // stray, and the parser has to be ready again for the real frame right behind them.
    Bytes noise{0x00, 0x55, 0xAA, 0xF8, 0xF0};
    noise.insert(noise.end(), modeQuery.begin(), modeQuery.end());
    frames = Parse(noise, stray);
    ASSERT_EQ(frames.size(), 1u) << "an answer-direction header is not a request";
    EXPECT_EQ(stray, 5u);
}

// The length 5 covers the sequence byte and four payload bytes. Passing true spoils the check byte
// by inverting it: 7A becomes 85.
TEST(DeviceSimulator, AnswerFrameLayout) {
    EXPECT_EQ(devsim::BuildAnswerFrame(0x02, {0x61, 0x14, 0x00, 0x00}, false),
              (Bytes{0x55, 0xAA, 0xF8, 0xF0, 0x00, 0x05, 0x02, 0x61, 0x14, 0x00, 0x00, 0x7A}));
    EXPECT_EQ(devsim::BuildAnswerFrame(0x02, {0x61, 0x14, 0x00, 0x00}, true).back(), 0x85);
}

// Builds a request as if the parser had already accepted it, so the model can be tested without
// framing or check bytes.
devsim::RequestFrame Request(std::uint8_t sequence, Bytes payload) {
    devsim::RequestFrame frame;
    frame.sequence = sequence;
    frame.payload = std::move(payload);
    frame.checkOk = true;
    return frame;
}

TEST(DeviceSimulator, RefusesWhatAHostGetsWrong) {
    devsim::DeviceModel model({});
    // 00 0D is the length of the name, 12 letters and a closing zero, and the last four bytes are
    // the image size, 3, high byte first. Answers repeat the command with 40 added to its first
    // byte (hex), then give a status: 0 for accepted, 1 for refused.
    const Bytes header{0x24, 0x02, 0x00, 0x0D, 'D', 'O',  'W',  'N',  'L',  'O', 'A',
                       'D',  '.',  'B',  'I',  'N', 0x00, 0x00, 0x00, 0x00, 0x03};
    EXPECT_EQ(model.Handle(Request(1, header)).payload, (Bytes{0x64, 0x02, 0x00}));
    EXPECT_EQ(model.Record().declaredSize, 3u);
    // A block that runs past the announced size, and one whose count does not match its data.
    EXPECT_EQ(model.Handle(Request(3, {0x24, 0x03, 0, 0, 0, 2, 0, 2, 0xAA, 0xBB})).payload,
              (Bytes{0x64, 0x03, 0x01}));
    EXPECT_EQ(model.Handle(Request(5, {0x24, 0x03, 0, 0, 0, 0, 0, 3, 0xAA})).payload,
              (Bytes{0x64, 0x03, 0x01}));
    EXPECT_EQ(model.Handle(Request(7, {0x24, 0x03, 0, 0, 0, 0, 0, 3, 1, 2, 3})).payload,
              (Bytes{0x64, 0x03, 0x00}));
    // MD5 of 01 02 03, written out by another tool.
    const std::string right = "5289df737df57326fcdd22597afb1fac";
    // The digest travels as 32 hex characters, not 16 raw bytes, so index 2 is its first digit. A
    // refused digest does not end the transfer: the right one is accepted afterwards.
    Bytes digest{0x24, 0x04};
    digest.insert(digest.end(), right.begin(), right.end());
    Bytes wrong = digest;
    wrong[2] = '6';
    EXPECT_EQ(model.Handle(Request(9, wrong)).payload, (Bytes{0x64, 0x04, 0x01}));
    EXPECT_EQ(model.Handle(Request(11, digest)).payload, (Bytes{0x64, 0x04, 0x00}));
    // The two bad blocks count as layout errors, the wrong digest does not.
    EXPECT_EQ(model.Record().layoutErrors, 2);
    EXPECT_EQ(model.Record().sequenceErrors, 0);

    model.Handle(Request(11, {0x21, 0x14}));
    EXPECT_EQ(model.Record().sequenceErrors, 1) << "a sequence byte that did not move";
}

TEST(DeviceSimulator, KeyMustBeTheOneHandedOut) {
    devsim::DeviceModel model({});
    EXPECT_EQ(model.Handle(Request(1, {0x25, 0x03, 0x02, 0x3C, 0xA5, 0x5A, 0xC3})).payload[3], 1)
        << "no key handed out yet";
    // Three leading bytes and a four-byte key make 7. In the replies to a key, index 3 is the
    // status.
    const Bytes answer = model.Handle(Request(3, {0x25, 0x02, 0x02})).payload;
    ASSERT_EQ(answer.size(), 7u);
    EXPECT_EQ(model.Handle(Request(5, {0x25, 0x03, 0x02, answer[3], answer[4], answer[5], 0x00})).payload[3],
              1);
    // A key is requested again after the refusal, yet the bytes of the first answer are sent, so
    // the test relies on the first key still being valid.
    model.Handle(Request(7, {0x25, 0x02, 0x02}));
    EXPECT_EQ(
        model.Handle(Request(9, {0x25, 0x03, 0x02, answer[3], answer[4], answer[5], answer[6]})).payload[3],
        0);
}

// Unplugging strikes the request it is scripted for, even one the device would not answer (a mode switch
// of kind 0), and the pseudo-terminal's host side then sees the line gone.
TEST(DeviceSimulator, HangUpEndsTheLine) {
    devsim::DeviceScript script;
    script.modeAnswers = {{0x01, 0x00}};
    // The fault is keyed by the first two payload bytes, 24 07, so the 21 14 request before it
    // passes untouched.
    script.faults = {{0x2407, devsim::FaultAction::HangUp}};
    devsim::DeviceModel model(script);
    EXPECT_FALSE(model.Handle(Request(1, {0x21, 0x14})).hangUp);
    const devsim::Reply reply = model.Handle(Request(3, {0x24, 0x07}));
    EXPECT_TRUE(reply.hangUp);
    EXPECT_FALSE(reply.send);
    EXPECT_TRUE(model.Record().hungUp);

    devsim::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal, whose hang-up
    // could send the process a SIGHUP.
    const int host = ::open(pty.portPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(host, 0);
    // A new simulator starts from the same script, so the fault has not been used up by the model
    // above.
    devsim::DeviceSimulator sim(script);
    sim.Start(pty.master(), [&] { pty.Unplug(); });
    const Bytes frame{0x55, 0xAA, 0xF0, 0xF8, 0x00, 0x03, 0x01, 0x24, 0x07, 0x29};
    ASSERT_EQ(::write(host, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    // POLLHUP is reported without being asked for, so waiting for POLLIN is enough.
    pollfd pfd{host, POLLIN, 0};
    ASSERT_EQ(::poll(&pfd, 1, 5000), 1);
    EXPECT_NE(pfd.revents & POLLHUP, 0);
    std::uint8_t byte = 0;
    // A hung-up terminal may give end of file or an error, so both 0 and -1 are accepted.
    EXPECT_LE(::read(host, &byte, 1), 0) << "nothing more to read from an unplugged device";
    sim.Stop();
    EXPECT_TRUE(sim.Record().hungUp);
    EXPECT_FALSE(pty.ok());
    ::close(host);
}

} // namespace
