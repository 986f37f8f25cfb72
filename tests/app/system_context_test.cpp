/*
 * Drives the context's background job from request to end, with the device search, driver and job
 * bodies replaced by hooks. A programming request looks for the device first, then runs the job
 * hook on a worker thread, and the window is told from that thread once the job is over. Job
 * bodies share atomics with the test, which lets it hold a job open, release it or stop it at a
 * chosen moment.
 */
#include "app/system_context.h"

#include "support/login1_standin.h"
#include "support/recording_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Counts the end notifications and on which thread they came.
class EndWindow : public RecordingWindow {
public:
    void JobEnded() override {
        // Stored before the counter goes up: a test that has seen the count may then read this
        // plain field without a race.
        endedOn = std::this_thread::get_id();
        ++ended;
    }
    std::atomic<int> ended{0};
    std::thread::id endedOn;
};

struct Context : ::testing::Test {
    void SetUp() override {
        context.AttachWindow(&window);
        // The tests compare message texts, so the language is fixed.
        context.m_strLanguage = "en";
        context.m_strAppFolder = FWTOOL_PROGRAM_DIR;
        // Reports a device found at once by returning 1; a test that needs none puts its own hook
        // here.
        context.m_hooks.discoverDevice = [](CSystemContext& c) {
            c.SetComPort("/dev/ttyACM0");
            c.m_bDeviceSeen = 1;
            return 1;
        };
        context.m_hooks.installDriver = [](CSystemContext&) { return 0; };
    }
    // Ends a job still running before the members its worker uses are destroyed.
    void TearDown() override { context.StopJob(); }

    // Declared before the context, hence destroyed after it: the context holds a pointer to this
    // window.
    EndWindow window;
    CSystemContext context;
};

TEST_F(Context, OneJobAtATimeAndOneEndNotificationForEach) {
    std::atomic<bool> release{false};
    std::atomic<int> programmingRuns{0};
    std::atomic<int> updateRuns{0};
    std::thread::id workerId;
    context.m_hooks.programmingJob = [&](CSystemContext& c) {
        workerId = std::this_thread::get_id();
        ++programmingRuns;
        // Holds the job open so that both requests below surely meet a running one; a stop ends
        // the loop too.
        while (!release.load() && !c.m_bStopRequested.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        c.m_bJobRunning = 0;
    };
    context.m_hooks.updateJob = [&](CSystemContext&) { ++updateRuns; };

    ASSERT_TRUE(context.RequestProgramming());
    EXPECT_EQ(context.m_bJobRunning.load(), 1);
    EXPECT_TRUE(context.JobActive());
    EXPECT_FALSE(context.RequestUpdate()) << "the update waits for the running job";
    EXPECT_FALSE(context.RequestProgramming());
    release = true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (context.JobActive() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(context.JobActive());
    // The end of JobActive alone does not prove that the window has been told, so the count is
    // polled as well, within what is left of the same five seconds.
    while (window.ended.load() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(window.ended.load(), 1);
    EXPECT_EQ(window.endedOn, workerId) << "told from the worker, as its last act";

    ASSERT_TRUE(context.RequestUpdate());
    // Serves as the wait for the worker. The update must have run once even though the stop
    // follows its start directly.
    context.StopJob();
    EXPECT_EQ(updateRuns.load(), 1);
    EXPECT_EQ(programmingRuns.load(), 1);
    EXPECT_EQ(window.ended.load(), 2);
    // One entry after two jobs: the update added none.
    EXPECT_EQ(window.timerStarts(), std::vector<int>{1000}) << "the programming job asks for its timer";
}

TEST_F(Context, AStopRaisesTheFlagAndTheSignalAndWaitsForTheWorker) {
    std::atomic<bool> sawSignal{false};
    // Sleep returns false when the signal cuts it short. The flag is read only after that, so it
    // has to be up by the time the signal wakes the worker.
    context.m_hooks.programmingJob = [&](CSystemContext& c) {
        // Ends only through the signal, as a wait of the serial link does.
        sawSignal = !c.m_stopSignal.Sleep(10000) && c.m_bStopRequested.load();
        c.m_bJobRunning = 0;
    };
    ASSERT_TRUE(context.RequestProgramming());
    const auto before = std::chrono::steady_clock::now();
    context.StopJob();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_TRUE(sawSignal.load());
    EXPECT_FALSE(context.JobActive());

    // The next job starts with the stop taken back.
    std::atomic<bool> stoppedAtStart{true};
    // The result starts as true, so a job that never ran fails the test as well.
    context.m_hooks.programmingJob = [&](CSystemContext& c) {
        stoppedAtStart = c.m_bStopRequested.load() || c.m_stopSignal.Raised();
        c.m_bJobRunning = 0;
    };
    ASSERT_TRUE(context.RequestProgramming());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls instead of calling StopJob, which could raise the flag before the job has read it.
    while (context.JobActive() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(stoppedAtStart.load());
}

TEST_F(Context, NoDeviceTellsTheUserAndStartsNothing) {
    context.m_hooks.discoverDevice = [](CSystemContext& c) {
        c.SetComPort("");
        return 0;
    };
    std::atomic<int> runs{0};
    context.m_hooks.programmingJob = [&](CSystemContext&) { ++runs; };
    EXPECT_FALSE(context.RequestProgramming());
    EXPECT_FALSE(context.JobActive());
    EXPECT_EQ(runs.load(), 0);
    EXPECT_EQ(context.m_bJobRunning.load(), 0);
    const std::vector<RecordingWindow::Status> told = window.statuses();
    ASSERT_FALSE(told.empty());
    // Only the last status is compared; others may come before it.
    EXPECT_EQ(told.back(),
              (RecordingWindow::Status{"No device found. Please connect the device and try again.", true}));
}

// Every job, whichever button started it and however it ends, holds off sleep and shutdown from its start to
// its end; the lock names the tool and says why in the user's language.
TEST_F(Context, AJobHoldsOffSleepAndShutdownUntilItEnds) {
    struct Case {
        const char* name;
        bool update;
        bool stopped;
    };
    for (const Case& c : {Case{"programming that ends by itself", false, false},
                          Case{"programming stopped", false, true}, Case{"update stopped", true, true}}) {
        SCOPED_TRACE(c.name);
        Login1StandIn bus;
        ASSERT_TRUE(bus.Ready());
        std::atomic<bool> release{false};
        const auto job = [&](CSystemContext& ctx) {
            // Sleep returns true when its time runs out, so the loop goes round until the release
            // or the stop signal, whichever the case uses.
            while (!release.load() && ctx.m_stopSignal.Sleep(10)) {
            }
            ctx.m_bJobRunning = 0;
        };
        context.m_hooks.programmingJob = job;
        context.m_hooks.updateJob = job;
        ASSERT_TRUE(c.update ? context.RequestUpdate() : context.RequestProgramming());
        // The fields are what is held off, who asks, why, and the mode, as logind's Inhibit call
        // takes them.
        EXPECT_EQ(bus.NextEvent(),
                  "inhibit|sleep:shutdown|Firmware Update Tool|Updating the firmware... Do not "
                  "disconnect the device.|block");
        EXPECT_TRUE(context.JobActive());
        if (c.stopped)
            context.StopJob();
        else
            release = true;
        // Read before the closing StopJob, so in the first case the job's own end must have given
        // the lock back.
        EXPECT_EQ(bus.NextEvent(), "released");
        // Waits for the worker, whose job refers to this round's `release`.
        context.StopJob();
    }
}

TEST_F(Context, AJobRunsWithoutAnyoneToHoldOffSleep) {
    TempDir dir;
    // Names a socket that does not exist in the fresh folder, so connecting to the bus fails.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + dir / "no-bus").c_str(), 1);
    std::atomic<int> runs{0};
    context.m_hooks.programmingJob = [&](CSystemContext& c) {
        ++runs;
        c.m_bJobRunning = 0;
    };
    ASSERT_TRUE(context.RequestProgramming());
    // Returns after the worker has ended, so the address stays set for the whole job and the
    // counts below are final.
    context.StopJob();
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(window.ended.load(), 1);
}

// The end of the session waits for a job only so long: one that does not heed the stop is left to the system.
TEST_F(Context, AStopWithABoundWaitsNoLongerThanTheBound) {
    std::atomic<bool> release{false};
    std::atomic<bool> heedsStop{false};
    context.m_hooks.programmingJob = [&](CSystemContext& c) {
        // While `heedsStop` is false the stop request is ignored, which makes the 50 ms wait below
        // run out.
        while (!release.load() && !(heedsStop.load() && c.m_bStopRequested.load()))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        c.m_bJobRunning = 0;
    };
    ASSERT_TRUE(context.RequestProgramming());
    EXPECT_FALSE(context.StopJobWithin(std::chrono::milliseconds(50)));
    EXPECT_TRUE(context.JobActive()) << "left running";
    heedsStop = true;
    // The minute is only a ceiling: the job now sees the stop at its next round, about a
    // millisecond later.
    EXPECT_TRUE(context.StopJobWithin(std::chrono::seconds(60)));
    EXPECT_FALSE(context.JobActive());
    // Two stop calls on one job still give one notification.
    EXPECT_EQ(window.ended.load(), 1);
    EXPECT_TRUE(context.StopJobWithin(std::chrono::milliseconds(0))) << "no job: nothing to wait for";
}

} // namespace
