/*
 * Runs whole programming jobs against a simulated device on a pseudo-terminal and compares what
 * the user was shown, what the device received and how the job ended with the expected outcome. A
 * test builds a Job, which lays out a temporary program folder, wires port, virtual clock and
 * window into the context and starts the simulator; Run then executes ProgramThread on a thread of
 * its own and copies the device's record. Hooks, another port or another clock have to be set
 * between construction and Run, and the record is filled only after Run. Scenario tables go
 * through CheckScenario, while tests that need pauses, stops or a second device drive Job
 * directly.
 */
#include "programming/programming_context.h"

#include "device_simulator.h"
#include "pseudo_terminal.h"
#include "support/recording_window.h"
#include "support/temp_dir.h"
#include "support/virtual_comm_clock.h"

#include <gtest/gtest.h>

#include <atomic>

#include <functional>
#include <sstream>
#include <thread>

namespace {

using devsim::FaultAction;
using Bytes = std::vector<std::uint8_t>;
// The largest size_t stands for "write no image file", because 0 is taken: it means a file that
// exists and is empty, and the job reports the two differently.
constexpr std::size_t kNoImage = static_cast<std::size_t>(-1);

// The system context as the window holds it, with the programming layer.
class TestContext : public CProgrammingContext {};

// Remembers, for every message box, whether the job flag was still set while it was shown.
class JobWindow : public RecordingWindow {
public:
    explicit JobWindow(TestContext& context) : m_context(context) {}
    // The order matters: the text is recorded first, then the job flag is sampled while the box
    // counts as shown, and the hook runs last. The hook runs inside this call, so whatever it sets
    // on the context is in place before the caller goes on.
    void ShowStatus(const std::string& text, bool popup) override {
        RecordingWindow::ShowStatus(text, popup);
        if (popup)
            flagDuringPopup.push_back(m_context.m_bJobRunning.load());
        if (onStatus)
            onStatus(text);
    }
    // One entry per message box, in order; texts shown without a box leave no entry.
    std::vector<int> flagDuringPopup;
    // Empty unless a test sets it, and it has to be set before Run because the job calls it from
    // the worker thread.
    std::function<void(const std::string&)> onStatus;

private:
    TestContext& m_context;
};

// The same size gives the same bytes on each call, so a failure can be repeated. The unsigned
// product wraps modulo 2^32 by design.
Bytes ImageBytes(std::size_t size) {
    Bytes bytes(size);
    std::uint32_t x = 0x12345678;
    for (auto& b : bytes) {
        x = x * 1103515245 + 12345;
        // Bits 16 to 23 are taken because the low byte of such a generator repeats every 256
        // steps. With the low byte, each 4096-byte block would look like the next, and swapped
        // blocks would go unnoticed.
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return bytes;
}

// "2114 2502 2403*3" -> the commands, a count after '*' repeating one.
std::vector<std::uint16_t> Commands(const std::string& text) {
    std::vector<std::uint16_t> result;
    std::istringstream in(text);
    for (std::string token; in >> token;) {
        // For "2403*3" the star is at index 4, so the count is 3 and the first four characters are
        // read as hex 0x2403. Without a star, find gives npos, the count is 1 and substr takes the
        // whole token. An empty text yields an empty list, which is how a row says that no frame
        // goes out.
        const std::size_t star = token.find('*');
        const int repeat = star == std::string::npos ? 1 : std::stoi(token.substr(star + 1));
        const auto command = static_cast<std::uint16_t>(std::stoul(token.substr(0, star), nullptr, 16));
        result.insert(result.end(), static_cast<std::size_t>(repeat), command);
    }
    return result;
}

devsim::DeviceScript Script(std::vector<Bytes> modes, std::vector<devsim::Fault> faults = {},
                            std::uint8_t switchStatus = 0) {
    devsim::DeviceScript script;
    script.modeAnswers = std::move(modes);
    script.faults = std::move(faults);
    script.switchStatus = switchStatus;
    return script;
}

// The mode answer after which the job goes on without a mode switch.
const Bytes kReady{0x00, 0x00};

// One programming job against the simulated device.
struct Job {
    explicit Job(std::size_t imageSize, const devsim::DeviceScript& script,
                 const std::string& imagePath = "download/DOWNLOAD.bin")
        : sim(script), window(context) {
        // The shipped English texts are copied into the program folder because both the job and
        // the expected statuses look them up there through the context.
        program.Write("langs/lang_en.ini", ReadFileBytes(FWTOOL_SOURCE_DIR "/data/langs/lang_en.ini"));
        if (imageSize != kNoImage)
            image = ImageBytes(imageSize);
        // A size of 0 still creates the file, so the empty image and the missing image stay two
        // cases.
        if (imageSize != kNoImage)
            program.Write(imagePath, std::string(image.begin(), image.end()));
        context.m_strAppFolder = program.path();
        context.m_strLanguage = "en";
        context.SetComPort(pty.portPath());
        // Pauses are recorded and counted on the virtual clock, which is what lets tests compare
        // them exactly with a list of milliseconds.
        context.m_comm.SetClock(&clock);
        context.AttachWindow(&window);
        // The two callbacks let a scripted fault act on the terminal itself, by unplugging or
        // jamming it. They capture this, so a Job must stay where it was constructed.
        sim.Start(
            pty.master(), [this] { pty.Unplug(); }, [this] { pty.Jam(); });
    }

    int Run() {
        // Set here because ProgramThread is called directly; the tests then check that the job has
        // cleared it again.
        context.m_bJobRunning = 1;
        int code = -1;
        std::thread worker([&] { code = context.ProgramThread(); });
        // Joining before anything is read makes the exit code and the window's lists free of
        // races. The simulator is stopped before its record is copied, for the same reason. A
        // second Run needs sim.Start again first.
        worker.join();
        sim.Stop();
        record = sim.Record();
        return code;
    }

    std::string Text(const std::string& key) const { return context.GetLangText("ProgramInfo", key); }

    // Declaration order is a rule here: members are destroyed in reverse, so the terminal outlives
    // the simulator working on it and the clock outlives the context that points to it. The window
    // takes a reference to the context and therefore comes after it.
    TempDir program;
    devsim::PseudoTerminal pty;
    devsim::DeviceSimulator sim;
    VirtualCommClock clock;
    TestContext context;
    JobWindow window;
    Bytes image;
    devsim::DeviceRecord record;
};

// One row of a table: what the device does and what must come of it. The exit code alone does not
// tell success, since the jobs that fail during the transfer also end with 0; the statuses make
// the difference.
struct Scenario {
    const char* name;
    std::size_t imageSize;
    devsim::DeviceScript script;
    // Status keys in order; a leading '!' marks a text shown in the message box.
    std::vector<std::string> statuses;
    int exitCode;
    std::string commands;
    // False skips the checks of file name, size, content, digest and progress, which hold only for
    // a completed transfer.
    bool imageDelivered;
    Bytes sequences; // checked when not empty
};

const std::vector<std::string> kGoodRun{"Info_OpenDownloadFile", "Info_OpenPort", "Info_FirmwareUpdating",
                                        "!Info_FirmwareUpdateSuccess"};

// For jobs that end before the updating text appears. That covers the mode preparation and also
// the unlock after it, which the tables call step 8.
std::vector<std::string> UpToPreparation(const std::string& failure) {
    return {"Info_OpenDownloadFile", "Info_OpenPort", failure};
}

// For jobs that fail once the updating text is up, so from the file header on.
std::vector<std::string> UpToTransfer(const std::string& failure) {
    return {"Info_OpenDownloadFile", "Info_OpenPort", "Info_FirmwareUpdating", failure};
}

void CheckScenario(const Scenario& s) {
    SCOPED_TRACE(s.name);
    Job job(s.imageSize, s.script);
    const int code = job.Run();
    EXPECT_EQ(code, s.exitCode);
    EXPECT_EQ(job.context.m_bJobRunning.load(), 0);

    std::vector<RecordingWindow::Status> expected;
    for (const std::string& key : s.statuses) {
        const bool popup = key[0] == '!';
        const std::string text = job.Text(popup ? key.substr(1) : key);
        // A key missing from the language file would otherwise compare an empty text with an empty
        // text and pass. The assertion leaves only this function, so the remaining rows of the
        // table still run.
        ASSERT_FALSE(text.empty()) << key;
        expected.push_back({text, popup});
    }
    EXPECT_EQ(job.window.statuses(), expected);
    // The box comes before the flag is cleared on every path but the failed port opening.
    for (int flag : job.window.flagDuringPopup)
        EXPECT_EQ(flag, s.exitCode == programming::kExitPort ? 0 : 1);

    EXPECT_EQ(job.record.Commands(), Commands(s.commands));
    EXPECT_EQ(job.record.sequenceErrors, 0);
    EXPECT_EQ(job.record.layoutErrors, 0);
    EXPECT_EQ(job.record.strayBytes, 0u);
    if (!s.sequences.empty()) {
        EXPECT_EQ(job.record.Sequences(), s.sequences);
    }
    for (const devsim::RequestFrame& frame : job.record.requests) {
        EXPECT_TRUE(frame.checkOk);
        if (frame.Command() != 0x2403)
            continue;
        // Bytes 2 to 5 of a data block's payload hold its offset, high byte first: offset 4096 is
        // 00 00 10 00. The file data starts after 8 bytes.
        const std::uint32_t offset = static_cast<std::uint32_t>(
            frame.payload[2] << 24 | frame.payload[3] << 16 | frame.payload[4] << 8 | frame.payload[5]);
        EXPECT_EQ(offset % 4096, 0u);
        // Only the last block may be short. With an image of 4097 bytes, the block at offset 0
        // carries 4096 bytes and the one at 4096 carries min(4096, 1) = 1.
        EXPECT_EQ(frame.payload.size() - 8, std::min<std::size_t>(4096, s.imageSize - offset));
    }

    if (s.imageDelivered) {
        EXPECT_EQ(job.record.fileName, "DOWNLOAD.BIN");
        EXPECT_EQ(job.record.declaredSize, s.imageSize);
        EXPECT_TRUE(job.record.image == job.image) << "the device reassembled other bytes";
        EXPECT_EQ(job.record.digestText, devsim::Md5Hex(job.image));
        EXPECT_TRUE(job.record.digestMatched);
        // Progress counts image bytes, not bytes sent: the row with three resends of one block
        // must end at the image size as well.
        EXPECT_EQ(job.context.m_nProgressCount.load(), static_cast<std::int32_t>(s.imageSize));
    }
    if (s.imageSize != kNoImage && s.imageSize <= programming::kMaxImageSize) {
        // The bar's range is the size divided by 100, so 4097 bytes give 40. Below 100 bytes the
        // division gives 0, and the range is expected to stay at 100. Images that are missing or
        // too large are left out of this check.
        const int range = static_cast<int>(s.imageSize / 100);
        EXPECT_EQ(job.window.progressRange(), std::make_pair(0, range > 0 ? range : 100))
            << "unchanged below 100";
    }

    // Checked from both sides: the job's own port object reports closed, and an independent one
    // can open the same path.
    EXPECT_FALSE(job.context.m_comm.Port().IsOpen());
    CCom other;
    EXPECT_TRUE(other.Open(job.pty.portPath())) << "the job left the port open";
}

// The sizes sit on both sides of each limit: 99 and 100 for the progress range, 4096 and 4097 for
// one block or two, 983040 and 983041 for the largest image, which is 240 blocks of 4096. Both a
// refused and a missing image end with exit code 1 before the port is opened. The sequence values
// go up by 2 per answered request.
TEST(ProgramThread, ImageSizes) {
    const Scenario scenarios[] = {
        // Nothing to write is not a firmware: no frame goes out.
        {"empty image", 0, {}, {"Info_OpenDownloadFile", "!Info_DownloadFileError"}, 1, "", false, {}},
        {"1 byte", 1, {}, kGoodRun, 0, "2114 2502 2503 2402 2403 2404", true, {1, 3, 5, 7, 9, 11}},
        {"99 bytes", 99, {}, kGoodRun, 0, "2114 2502 2503 2402 2403 2404", true, {}},
        {"100 bytes", 100, {}, kGoodRun, 0, "2114 2502 2503 2402 2403 2404", true, {}},
        {"4096 bytes", 4096, {}, kGoodRun, 0, "2114 2502 2503 2402 2403 2404", true, {}},
        {"4097 bytes", 4097, {}, kGoodRun, 0, "2114 2502 2503 2402 2403*2 2404", true, {}},
        {"983040 bytes", 983040, {}, kGoodRun, 0, "2114 2502 2503 2402 2403*240 2404", true, {}},
        {"983041 bytes", 983041, {}, {"Info_OpenDownloadFile", "!Info_DownloadFileError"}, 1, "", false, {}},
        {"no image",
         kNoImage,
         {},
         {"Info_OpenDownloadFile", "!Info_OpenDownloadFileFailed"},
         1,
         "",
         false,
         {}},
    };
    for (const Scenario& s : scenarios)
        CheckScenario(s);
}

// A device that is not ready is unlocked, switched with 2407 and queried a second time; once it is
// ready, a further unlock precedes the transfer. That is why 2502 2503 appears twice in the
// switching rows and once when the device is ready at first. The sequence goes from 7 to 8 across
// the switch, where other requests advance it by 2. An unanswered or corrupted first query ends
// the job without being repeated.
TEST(ProgramThread, ModePreparation) {
    const std::string failed = "!Info_FirmwareUpdateFailed";
    const Scenario scenarios[] = {
        {"ready at once: one unlock, no switch",
         100,
         Script({kReady}),
         kGoodRun,
         0,
         "2114 2502 2503 2402 2403 2404",
         true,
         {1, 3, 5, 7, 9, 11}},
        {"switch kind 1: reset and reopen",
         100,
         Script({{0x01, 0x01}, kReady}),
         kGoodRun,
         0,
         "2114 2502 2503 2407 2114 2502 2503 2402 2403 2404",
         true,
         {1, 3, 5, 7, 8, 10, 12, 14, 16, 18}},
        {"switch kind 2 answered 64 07 00",
         100,
         Script({{0x01, 0x02}, kReady}),
         kGoodRun,
         0,
         "2114 2502 2503 2407 2114 2502 2503 2402 2403 2404",
         true,
         {1, 3, 5, 7, 8, 10, 12, 14, 16, 18}},
        {"switch kind 2 answered 64 07 01",
         100,
         Script({{0x01, 0x02}, kReady}, {}, 1),
         UpToPreparation(failed),
         6,
         "2114 2502 2503 2407",
         false,
         {}},
        {"status 5 without a kind: kind 0",
         100,
         Script({{0x05}, kReady}),
         kGoodRun,
         0,
         "2114 2502 2503 2407 2114 2502 2503 2402 2403 2404",
         true,
         {}},
        {"not ready after the switch",
         100,
         Script({{0x01, 0x00}}),
         UpToPreparation(failed),
         6,
         "2114 2502 2503 2407 2114",
         false,
         {}},
        {"mode query unanswered",
         100,
         Script({kReady}, {{0x2114, FaultAction::NoAnswer}}),
         UpToPreparation("!Info_DeviceSilent"),
         6,
         "2114",
         false,
         {}},
        {"mode query answer corrupted",
         100,
         Script({kReady}, {{0x2114, FaultAction::CorruptCheck}}),
         UpToPreparation("!Info_DeviceSilent"),
         6,
         "2114",
         false,
         {}},
    };
    for (const Scenario& s : scenarios)
        CheckScenario(s);
}

// The same fault gives another exit code depending on where it strikes: 6 during the preparation,
// but 3 for silence and 4 for a refusal or an ill-formed answer in the unlock after it. The
// trailing 2 in a fault aims it at the second 2502, so that the preparation's own unlock passes.
TEST(ProgramThread, Unlock) {
    const Bytes notReady{0x01, 0x00};
    const Scenario scenarios[] = {
        {"preparation: unlock unanswered",
         100,
         Script({notReady}, {{0x2502, FaultAction::NoAnswer}}),
         UpToPreparation("!Info_CommunicationError"),
         6,
         "2114 2502",
         false,
         {}},
        {"preparation: key refused",
         100,
         Script({notReady}, {{0x2503, FaultAction::WrongStatus}}),
         UpToPreparation("!Info_KeyRefused"),
         6,
         "2114 2502 2503",
         false,
         {}},
        {"step 8: unlock unanswered",
         100,
         Script({kReady}, {{0x2502, FaultAction::NoAnswer}}),
         UpToPreparation("!Info_CommunicationError"),
         3,
         "2114 2502",
         false,
         {}},
        {"step 8: key refused",
         100,
         Script({kReady}, {{0x2503, FaultAction::WrongStatus}}),
         UpToPreparation("!Info_KeyRefused"),
         4,
         "2114 2502 2503",
         false,
         {}},
        {"step 8 after the preparation's unlock: unanswered",
         100,
         Script({notReady, kReady}, {{0x2502, FaultAction::NoAnswer, 2}}),
         UpToPreparation("!Info_CommunicationError"),
         3,
         "2114 2502 2503 2407 2114 2502",
         false,
         {}},
        {"step 8 after the preparation's unlock: answer of 8 bytes",
         100,
         Script({notReady, kReady}, {{0x2502, FaultAction::LongAnswer, 2}}),
         UpToPreparation("!Info_CheckDataError"),
         4,
         "2114 2502 2503 2407 2114 2502",
         false,
         {}},
    };
    for (const Scenario& s : scenarios)
        CheckScenario(s);
}

TEST(ProgramThread, Transfer) {
    // 12293 bytes: three full blocks and a last one of 5 bytes.
    const std::size_t fourBlocks = 3 * 4096 + 5;
    // The repeat counts follow from the block faults. Two silences and one wrong status on the
    // second block cost three resends, so 4 + 3 = 7 data frames. When that block is refused four
    // times the job gives up, which makes 1 + 4 = 5 and no digest frame. The file header and the
    // digest are sent once only, whatever the answer.
    const Scenario scenarios[] = {
        {"file header refused",
         100,
         Script({kReady}, {{0x2402, FaultAction::WrongStatus}}),
         UpToTransfer("!Info_SendFileNameError"),
         0,
         "2114 2502 2503 2402",
         false,
         {}},
        {"file header unanswered",
         100,
         Script({kReady}, {{0x2402, FaultAction::NoAnswer}}),
         UpToTransfer("!Info_DeviceSilent"),
         0,
         "2114 2502 2503 2402",
         false,
         {}},
        {"block acknowledged on its third resend",
         fourBlocks,
         Script({kReady},
                {{0x2403, FaultAction::NoAnswer, 1, 2, 1}, {0x2403, FaultAction::WrongStatus, 3, 1, 1}}),
         kGoodRun,
         0,
         "2114 2502 2503 2402 2403*7 2404",
         true,
         {}},
        {"block never acknowledged",
         fourBlocks,
         Script({kReady}, {{0x2403, FaultAction::WrongStatus, 1, 4, 1}}),
         UpToTransfer("!Info_CommunicationError"),
         0,
         "2114 2502 2503 2402 2403*5",
         false,
         {}},
        {"digest refused",
         4097,
         Script({kReady}, {{0x2404, FaultAction::WrongStatus}}),
         UpToTransfer("!Info_DigestRefused"),
         0,
         "2114 2502 2503 2402 2403*2 2404",
         false,
         {}},
        {"digest unanswered",
         4097,
         Script({kReady}, {{0x2404, FaultAction::NoAnswer}}),
         UpToTransfer("!Info_DeviceSilent"),
         0,
         "2114 2502 2503 2402 2403*2 2404",
         false,
         {}},
    };
    for (const Scenario& s : scenarios)
        CheckScenario(s);
}

TEST(ProgramThread, BlockResendsCarryNewSequenceValuesAndTheSameData) {
    // Three silences on the first block, so its fourth sending is the one that gets through.
    Job job(4097, Script({kReady}, {{0x2403, FaultAction::NoAnswer, 1, 3, 0}}));
    EXPECT_EQ(job.Run(), 0);
    std::vector<const devsim::RequestFrame*> firstBlock;
    // Payload byte 4 is the third byte of the offset: 0 for the block at 0 and 0x10 for the one at
    // 4096, which is enough to tell this image's two blocks apart.
    for (const auto& frame : job.record.requests)
        if (frame.Command() == 0x2403 && frame.payload[4] == 0)
            firstBlock.push_back(&frame);
    ASSERT_EQ(firstBlock.size(), 4u);
    EXPECT_EQ(firstBlock[0]->payload.size(), 4104u) << "a frame of 4112 bytes";
    for (std::size_t i = 1; i < firstBlock.size(); ++i) {
        EXPECT_EQ(firstBlock[i]->payload, firstBlock[0]->payload);
        // The subtraction is done in int; the cast back to one byte lets a counter wrapping from
        // 255 to 0 still count as a step of 1. An unanswered request uses up one value, not two.
        EXPECT_EQ(static_cast<std::uint8_t>(firstBlock[i]->sequence - firstBlock[i - 1]->sequence), 1);
    }
    EXPECT_TRUE(job.record.image == job.image);
}

// The device is unplugged while the job runs: the job fails at the next exchange without waiting out the
// answer time on the dead line, and closes its port. (Not at the unlock key: whether the key's write still
// drains before the line goes decides between two right outcomes there.)
TEST(ProgramThread, ADeviceUnpluggedMidJob) {
    // 8197 bytes make three blocks, so the fault on the second block strikes with data still to
    // send.
    const std::size_t threeBlocks = 2 * 4096 + 5;
    const struct {
        const char* name;
        std::size_t imageSize;
        devsim::DeviceScript script;
        std::vector<std::string> statuses;
        int exitCode;
        std::string commands;
        std::vector<std::uint32_t> sleeps;
    } cases[] = {
        {"during a data block",
         threeBlocks,
         Script({kReady}, {{0x2403, FaultAction::HangUp, 1, 1, 1}}),
         UpToTransfer("!Info_DeviceDisconnected"),
         0,
         "2114 2502 2503 2402 2403*2",
         {100}},
        {"during the digest",
         threeBlocks,
         Script({kReady}, {{0x2404, FaultAction::HangUp}}),
         UpToTransfer("!Info_DeviceDisconnected"),
         0,
         "2114 2502 2503 2402 2403*3 2404",
         {100}},
        {"during the file header",
         100,
         Script({kReady}, {{0x2402, FaultAction::HangUp}}),
         UpToTransfer("!Info_DeviceDisconnected"),
         0,
         "2114 2502 2503 2402",
         {100}},
        {"at the mode switch of kind 1: the port does not come back",
         100,
         Script({{0x01, 0x01}, kReady}, {{0x2407, FaultAction::HangUp}}),
         UpToPreparation("!Info_OpenPortFailed"),
         programming::kExitPrepare,
         "2114 2502 2503 2407",
         {100, 2000, 2000, 2000, 2000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Job job(c.imageSize, c.script);
        EXPECT_EQ(job.Run(), c.exitCode);
        // Proves that the fault really fired; without it a row could pass for another reason.
        EXPECT_TRUE(job.record.hungUp);
        EXPECT_EQ(job.context.m_bJobRunning.load(), 0);
        std::vector<RecordingWindow::Status> expected;
        for (const std::string& key : c.statuses) {
            const bool popup = key[0] == '!';
            expected.push_back({job.Text(popup ? key.substr(1) : key), popup});
        }
        EXPECT_EQ(job.window.statuses(), expected);
        EXPECT_EQ(job.record.Commands(), Commands(c.commands));
        EXPECT_FALSE(job.context.m_comm.Port().IsOpen());
        const std::vector<std::uint32_t> sleeps = job.clock.sleeps();
        // The single 100 is the unlock's pause. In the last row a reset wait of 2000 follows and
        // then three more for the attempts to reopen: here a vanished port is retried, because the
        // job had already reached its device.
        EXPECT_EQ(sleeps, c.sleeps);
        std::uint32_t paused = 0;
        for (std::uint32_t ms : sleeps)
            paused += ms;
        // The virtual clock starts at 1000, so the difference is the time that passed. If it
        // equals the sum of the pauses, nothing else moved the clock; an answer wait running to
        // its end would have added to it.
        EXPECT_EQ(job.clock.TickCount() - 1000, paused) << "no answer wait ran out on the dead line";
    }
}

// A port that does not exist is told at once: before the job has reached its device, no reset can bring the
// port back. A port that exists but does not open is tried three times, each after the reset.
TEST(ProgramThread, PortThatDoesNotOpen) {
    const struct {
        const char* what;
        const char* file; // what lies at the port's name; nullptr: nothing
        std::vector<std::uint32_t> sleeps;
    } cases[] = {
        {"missing", nullptr, {}},
        {"not a serial port", "plain file", {2000, 2000, 2000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Job job(100, {});
        if (c.file)
            job.program.Write("no-port", c.file);
        // Replaces the terminal's path set by the constructor, so the simulator runs but must not
        // see a single request.
        job.context.SetComPort(job.program / "no-port");
        EXPECT_EQ(job.Run(), programming::kExitPort);
        EXPECT_EQ(job.window.statuses(),
                  (std::vector<RecordingWindow::Status>{{job.Text("Info_OpenDownloadFile"), false},
                                                        {job.Text("Info_OpenPort"), false},
                                                        {job.Text("Info_OpenPortFailed"), true}}));
        EXPECT_EQ(job.window.flagDuringPopup, std::vector<int>{0}) << "the flag is cleared before the box";
        EXPECT_EQ(job.clock.sleeps(), c.sleeps);
        EXPECT_TRUE(job.record.requests.empty());
    }
}

// A front-end judges the image as the job will before it looks for a device.
TEST(ProgramThread, CheckImageJudgesAsTheJobDoes) {
    const struct {
        const char* what;
        std::size_t size;
        const char* path;
        programming::ProgramFailure failure;
    } cases[] = {
        {"largest", 983040, "download/DOWNLOAD.bin", programming::ProgramFailure::None},
        {"one byte too many", 983041, "download/DOWNLOAD.bin", programming::ProgramFailure::ImageTooLarge},
        {"empty", 0, "download/DOWNLOAD.bin", programming::ProgramFailure::ImageEmpty},
        {"none", kNoImage, "download/DOWNLOAD.bin", programming::ProgramFailure::ImageUnreadable},
        {"a folder of its name", kNoImage, "download/DOWNLOAD.bin/inner",
         programming::ProgramFailure::ImageUnreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Job job(c.size, {}, c.path);
        // Writing a file below DOWNLOAD.bin turns that name into a folder. The row "none" leaves
        // nothing there at all, and both must be judged unreadable.
        if (c.size == kNoImage && std::string(c.path).ends_with("inner"))
            job.program.Write(c.path, "x");
        EXPECT_EQ(job.context.CheckImage(), c.failure);
        EXPECT_TRUE(job.window.statuses().empty()) << "judging says nothing";
        EXPECT_EQ(job.context.m_nImageSize.load(), 0u) << "nor does it pass for the job's reading";
    }
}

// An image directly in the program folder is not picked up. The device is told the name in upper
// case, however the file itself is spelled.
TEST(ProgramThread, ImageLocations) {
    const struct {
        const char* path;
        bool found;
    } cases[] = {
        {"Download/Diagnostic/Configure/Download/DOWNLOAD.bin", true},
        {"download/DOWNLOAD.bin", true},
        {"DOWNLOAD/download.BIN", true}, // looked up without regard to case
        {"DOWNLOAD.bin", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Job job(300, Script({kReady}), c.path);
        EXPECT_EQ(job.Run(), c.found ? 0 : 1);
        EXPECT_EQ(job.record.fileName, c.found ? "DOWNLOAD.BIN" : "");
        if (c.found) {
            EXPECT_TRUE(job.record.image == job.image);
        }
    }
}

TEST(ProgramThread, TheNestedImageWinsOverTheFlatOne) {
    Job job(300, Script({kReady}), "Download/Diagnostic/Configure/Download/DOWNLOAD.bin");
    // The flat file has other content and only 5 bytes, so the comparison below shows which of the
    // two was sent.
    job.program.Write("download/DOWNLOAD.bin", "other");
    EXPECT_EQ(job.Run(), 0);
    EXPECT_TRUE(job.record.image == job.image);
}

TEST(ProgramThread, AFolderNamedLikeTheImageIsNoImage) {
    Job job(kNoImage, Script({kReady}));
    job.program.Write("download/DOWNLOAD.bin/inner", "x");
    EXPECT_EQ(job.Run(), programming::kExitImage);
    EXPECT_TRUE(job.record.requests.empty());
}

TEST(ProgramThread, TheCounterRunsOnAcrossJobs) {
    Job job(1, Script({kReady}));
    EXPECT_EQ(job.Run(), 0);
    // Six answered requests at two values each bring the counter from 1 to 12 used up, so the
    // second job's first request, at index 6, must carry 13.
    EXPECT_EQ(job.context.m_comm.GetSequence(), 12);
    // Run has stopped the simulator, so it is started again on the same terminal. Its record goes
    // on from the first job, hence the twelve sequences expected below.
    job.sim.Start(job.pty.master());
    EXPECT_EQ(job.Run(), 0);
    const Bytes sequences = job.record.Sequences();
    ASSERT_EQ(sequences.size(), 12u);
    EXPECT_EQ(sequences[6], 13);
}

// After switch kind 1 the device comes back under a new port name, which discovery has stored meanwhile.
TEST(ProgramThread, TheReopenAfterAResetUsesTheCurrentPortName) {
    class RenamingClock : public VirtualCommClock {
    public:
        std::function<void()> onReset;
        void Sleep(std::uint32_t ms, const platform::StopSignal* stop) override {
            VirtualCommClock::Sleep(ms, stop);
            // The reset wait is recognised by its length; the other pauses of this run are 100 and
            // 1000 ms. The new name is therefore stored after the device went away and before the
            // port is opened again.
            if (ms == 2000 && onReset)
                onReset();
        }
    };
    Job job(100, Script({{0x01, 0x01}}));
    devsim::PseudoTerminal second;
    devsim::DeviceSimulator secondSim(Script({kReady}));
    secondSim.Start(second.master());
    RenamingClock clock;
    clock.onReset = [&] { job.context.SetComPort(second.portPath()); };
    job.context.m_comm.SetClock(&clock);

    EXPECT_EQ(job.Run(), 0);
    secondSim.Stop();
    // The first device sees everything up to the switch and nothing later; the second takes over
    // from the repeated mode query.
    EXPECT_EQ(job.record.Commands(), Commands("2114 2502 2503 2407"));
    EXPECT_EQ(secondSim.Record().Commands(), Commands("2114 2502 2503 2402 2403 2404"));
    EXPECT_TRUE(secondSim.Record().image == job.image);
}

TEST(ProgramThread, AStopRequestEndsTheJobQuietlyAtItsNextStep) {
    const struct {
        const char* whenShown;
        std::string commands;
    } cases[] = {
        {"Info_OpenPort", ""},
        {"Info_FirmwareUpdating", "2114 2502 2503"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.whenShown);
        Job job(4097, Script({kReady}));
        const std::string trigger = job.Text(c.whenShown);
        // The flag is set from within the job's own status call, so the moment of the stop is
        // exact: after the port text no frame may go out, and after the updating text the file
        // header may not follow.
        job.window.onStatus = [&](const std::string& text) {
            if (text == trigger)
                job.context.m_bStopRequested = true;
        };
        EXPECT_EQ(job.Run(), programming::kExitStopped);
        EXPECT_EQ(job.context.m_bJobRunning.load(), 0);
        EXPECT_TRUE(job.window.popups().empty());
        EXPECT_EQ(job.window.statuses().back().text, trigger) << "nothing shown after the stop";
        EXPECT_EQ(job.record.Commands(), Commands(c.commands));
        EXPECT_FALSE(job.context.m_comm.Port().IsOpen());
    }
}

// A stop ends every wait of the link at once, on the real clock, and the job ends as stopped: quietly, not as
// a failure of the device.
TEST(ProgramThread, AStopEndsEveryWaitOfTheLinkAtOnce) {
    const struct {
        const char* name;
        std::vector<devsim::Fault> faults;
        // Number from which the device falls silent; 0 leaves this off, as the rows with 0 still
        // depend on answers to get as far as their fault.
        int silenceAfter;
        const char* stopAfterStatus;
    } cases[] = {
        {"silent device during the transfer", {}, 4, "Info_FirmwareUpdating"},
        {"device that stopped reading: the write waits for room",
         {{0x2402, FaultAction::StopsReading}},
         0,
         "Info_FirmwareUpdating"},
        {"device that keeps sending bytes but no answer",
         {{0x2403, FaultAction::Chatters}},
         0,
         "Info_FirmwareUpdating"},
        {"unanswered unlock", {{0x2502, FaultAction::NoAnswer}}, 0, "Info_OpenPort"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        devsim::DeviceScript script = Script({kReady}, c.faults);
        script.silenceAfter = c.silenceAfter;
        Job job(20000, script);
        // Removes the virtual clock, since this test measures real time: the waits must really be
        // running when the stop arrives.
        job.context.m_comm.SetClock(nullptr);
        std::atomic<bool> reached{false};
        const std::string trigger = job.Text(c.stopAfterStatus);
        // Once true it stays true, even when a later status brings another text before the stopper
        // looks. It is atomic because the job's thread writes it and the stopper reads it.
        job.window.onStatus = [&](const std::string& text) { reached = reached || text == trigger; };
        using Clock = std::chrono::steady_clock;
        Clock::time_point stopAt{};
        std::thread stopper([&] {
            // Each row must name a text its job really shows, because the loop has no other way
            // out.
            while (!reached)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Well inside the 10 s waits for an answer and for room in the line.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            stopAt = Clock::now();
            job.context.RequestStop();
        });
        const int code = job.Run();
        // Taken before the join, so that only the job's own end is measured. stopAt is a plain
        // variable and may be read only after the join.
        const auto ended = Clock::now();
        stopper.join();
        EXPECT_EQ(code, programming::kExitStopped);
        EXPECT_LT(ended - stopAt, std::chrono::seconds(1)) << "a wait ran on after the stop";
        const auto popups = job.window.popups();
        EXPECT_TRUE(popups.empty()) << (popups.empty() ? "" : popups.front().strText);
        EXPECT_FALSE(job.context.m_comm.Port().IsOpen());
    }
}

} // namespace

namespace {

// Each unlock pauses 100 ms, and 1000 ms pass before the second mode query. Kind 1 adds the reset
// wait of 2000 ms in between, while kinds 0 and 2 have none. A ready device is unlocked once and
// so shows a single 100.
TEST(ProgramThread, PausesOfThePreparation) {
    const struct {
        const char* name;
        std::vector<Bytes> modes;
        std::vector<std::uint32_t> sleeps;
    } cases[] = {
        {"ready at once", {kReady}, {100}},
        {"kind 0", {{0x01, 0x00}, kReady}, {100, 1000, 100}},
        {"kind 1", {{0x01, 0x01}, kReady}, {100, 2000, 1000, 100}},
        {"kind 2", {{0x01, 0x02}, kReady}, {100, 1000, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Job job(10, Script(c.modes));
        EXPECT_EQ(job.Run(), 0);
        EXPECT_EQ(job.clock.sleeps(), c.sleeps) << "unlock pauses, reset wait, pause before the second query";
    }
}

} // namespace
