/*
 * Runs one drawn job against a simulated device and reports how it ended. The real ProgramThread
 * works on its own thread over a pseudo-terminal, with a test clock and a recording window
 * attached, while the calling thread watches for a job that never ends. Afterwards the device's
 * record is compared with the image that was written, and the window's messages give the final
 * key. Descriptor counts taken before setup and after teardown show what was left open.
 */
#include "soak_job.h"

#include "open_descriptors.h"
#include "time_bound.h"

#include "device_simulator.h"
#include "programming/programming_context.h"
#include "pseudo_terminal.h"
#include "support/recording_window.h"
#include "support/temp_dir.h"
#include "support/virtual_comm_clock.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

namespace {

class SoakContext : public CProgrammingContext {};

// Every text the job may show in the message box.
const char* const kFinalKeys[] = {
    "Info_FirmwareUpdateSuccess", "Info_OpenDownloadFileFailed",
    "Info_DownloadFileError",     "Info_OpenPortFailed",
    "Info_FirmwareUpdateFailed",  "Info_CommunicationError",
    "Info_CheckDataError",        "Info_SendFileNameError",
    "Info_DeviceSilent",          "Info_KeyRefused",
    "Info_DigestRefused",         "Info_DeviceDisconnected",
};

// A job's real time is seconds at most; one that has not ended after this is stuck.
constexpr auto kStuckAfter = std::chrono::seconds(120);

// The seed is altered because DrawJob feeds the plain seed to the same kind of generator; the
// image would otherwise repeat the numbers that chose the faults. The same seed and size give the
// same bytes.
std::vector<std::uint8_t> ImageBytes(std::uint64_t seed, std::size_t size) {
    std::mt19937_64 random(seed ^ 0x5DEECE66DULL);
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

// Searches backwards for the last popup and maps its text back to a language key. If two keys
// share a text, the one listed first wins. Without any popup the result is empty, which the soak
// counts as a missing final message.
std::string FinalKey(const SoakContext& context, const RecordingWindow& window) {
    const std::vector<RecordingWindow::Status> statuses = window.statuses();
    for (auto it = statuses.rbegin(); it != statuses.rend(); ++it) {
        if (!it->popup)
            continue;
        for (const char* key : kFinalKeys)
            if (context.GetLangText("ProgramInfo", key) == it->text)
                return key;
        // A popup that matches no known key is returned as its text, so it still shows up among
        // the outcomes.
        return it->text;
    }
    return {};
}

} // namespace

SoakJobResult RunSoakJob(const SoakJobPlan& plan, const std::string& languageFile, int realWaitMs) {
    SoakJobResult result;
    // Must come before the inner block, whose end destroys everything the job used; the second
    // count after it then sees only what was left behind.
    const int descriptorsBefore = OpenDescriptorCount();
    {
        TempDir program;
        program.Write("langs/lang_en.ini", languageFile);
        const std::vector<std::uint8_t> image = ImageBytes(plan.seed, plan.imageSize);
        program.Write("download/DOWNLOAD.bin", std::string(image.begin(), image.end()));

        devsim::PseudoTerminal pty;
        const std::string port = pty.portPath();
        devsim::DeviceSimulator sim(plan.script);
        VirtualCommClock clock(realWaitMs);
        RecordingWindow window;
        // Declared after the clock and window it is given pointers to, so that it is destroyed
        // before them.
        SoakContext context;
        context.m_strAppFolder = program.path();
        context.m_strLanguage = "en";
        context.SetComPort(port);
        context.m_comm.SetClock(&clock);
        context.AttachWindow(&window);
        sim.Start(pty.master(), [&pty] { pty.Unplug(); });

        const std::uint32_t start = clock.TickCount();
        // Set before the worker starts, so that a 0 afterwards can only mean that the job cleared
        // it.
        context.m_bJobRunning = 1;
        std::atomic<bool> workerEnded{false};
        std::thread worker([&] {
            result.exitCode = context.ProgramThread();
            result.flagCleared = context.m_bJobRunning.load() == 0;
            workerEnded = true;
        });
        // The window's timer: it brings the buttons back at its first look after the flag has gone to 0.
        const auto stuckAt = std::chrono::steady_clock::now() + kStuckAfter;
        // Polls a flag because join has no time limit and would hang together with a stuck job.
        while (!workerEnded.load()) {
            if (std::chrono::steady_clock::now() > stuckAt) {
                // The worker still uses everything here; nothing can be torn down safely.
                std::fprintf(stderr, "job stuck, the soak ends: %s\n", Describe(plan).c_str());
                std::_Exit(3);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        worker.join();
        // Measured on the test clock, not in real time. Unsigned subtraction stays right if the
        // counter wraps: from 0xFFFFFF00 to 0x100 is 512 ms.
        result.elapsedMs = clock.TickCount() - start;

        sim.Stop();
        const devsim::DeviceRecord record = sim.Record();
        result.hungUp = record.hungUp;
        result.allowedMs = AllowedJobTimeMs(record, plan.script);
        // The digest is also computed afresh from the image, so the device's own match flag is not
        // the only evidence.
        result.deviceHasImage = record.headerSeen && record.fileName == programming::kImageNameOnWire &&
                                record.declaredSize == image.size() && record.image == image &&
                                record.digestMatched && record.digestText == devsim::Md5Hex(image);
        result.finalKey = FinalKey(context, window);

        // With the device gone, only the tool can still hold the port besides the simulator's own descriptor.
        pty.Unplug();
        result.portsOpen = DescriptorsOpenOn(port, pty.slaveHold());
    }
    // The difference may be negative as well; the soak treats anything but 0 as a broken rule.
    result.descriptorsLeaked = OpenDescriptorCount() - descriptorsBefore;
    return result;
}
