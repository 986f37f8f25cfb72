#include "window/main_window.h"

#include "owner_loop.h"
#include "window/window_layout.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// The shared half of the main window with nothing drawn: its message boxes are recorded and answered by
// `onBox`, on the test's thread, which serves the calls of the workers as a window's event loop would.
class BareMainWindow final : public window::CMainWindow {
public:
    BareMainWindow() : CMainWindow([this] { return m_loop.Wake(); }) {}
    ~BareMainWindow() override { StopJob(); }

    template <typename Pred> bool ServeUntil(Pred done) {
        return m_loop.ServeUntil([this] { ServeCalls(); }, done);
    }

    using CMainWindow::ConfirmExit;

    std::function<int(const PopupBoxInfo&)> onBox;
    std::vector<std::string> boxes; // the texts of the boxes shown, in order
    int focus = 0;                  // the control with the keyboard focus

protected:
    void SetStatusText(const std::string&) override {}
    void SetJobButton(int, bool, int, int) override {}
    int RunPopupBox(const PopupBoxInfo& info) override {
        boxes.push_back(info.strText);
        return onBox ? onBox(info) : 1;
    }
    void SetBarRange(int, int) override {}
    void GetBarRange(int& lower, int& upper) const override {
        lower = 0;
        upper = 100;
    }
    void SetBarPos(int) override {}
    void StartTimer(int) override {}
    void StopTimer() override {}
    int FocusedControl() const override { return focus; }
    void FocusControl(int id) override { focus = id; }

private:
    COwnerLoop m_loop;
};

// A close request can reach the window inside a worker's message box (the window's loop runs there). Stopping
// the job then would wait for the worker, which waits for that box: the request is left to the user's answer.
TEST(MainWindow, ACloseRequestDuringAWorkersMessageIsLeftUntilItIsAnswered) {
    BareMainWindow w;
    CSystemContext& c = w.m_context;
    c.m_hooks.discoverDevice = [](CSystemContext& context) {
        context.SetComPort("/dev/ttyACM0");
        context.m_bDeviceSeen = 1;
        return 1;
    };
    c.m_hooks.installDriver = [](CSystemContext&) { return 0; };
    c.m_hooks.programmingJob = [](CSystemContext& context) {
        context.ShowStatus("the job's message", true);
        context.m_bJobRunning = 0;
    };
    const std::string question = w.ExitQuestion().strText;
    int exitDuringTheMessage = -1;
    w.onBox = [&](const PopupBoxInfo& info) {
        if (info.strText == "the job's message")
            exitDuringTheMessage = w.ConfirmExit() ? 1 : 0;
        // Cancel to the question, whenever it comes: confirming it inside the job's box would never return.
        return info.strText == question ? 2 : 1;
    };

    ASSERT_TRUE(c.RequestProgramming());
    ASSERT_TRUE(w.ServeUntil([&] { return !c.JobActive(); })) << "the job never ended";
    EXPECT_EQ(exitDuringTheMessage, 0) << "the window was to close inside the job's message";
    EXPECT_EQ(w.boxes, std::vector<std::string>{"the job's message"})
        << "the question came inside the message";

    // Once the message is answered the question is asked again as usual, and its OK closes the window.
    w.onBox = [](const PopupBoxInfo&) { return 1; };
    EXPECT_TRUE(w.ConfirmExit());
    EXPECT_EQ(w.boxes.back(), question);
}

// The exit question says what leaving does to the job that runs: a programming job leaves the device
// unprogrammed, an update only stops. Before a job, after it, and when a button started none, the plain one.
TEST(MainWindow, TheExitQuestionSaysWhatLeavingDoesToTheRunningJob) {
    BareMainWindow w;
    CSystemContext& c = w.m_context;
    bool deviceAttached = true;
    c.m_hooks.discoverDevice = [&deviceAttached](CSystemContext& context) {
        context.SetComPort(deviceAttached ? "/dev/ttyACM0" : "");
        context.m_bDeviceSeen = deviceAttached ? 1 : 0;
        return deviceAttached ? 1 : 0;
    };
    c.m_hooks.installDriver = [](CSystemContext&) { return 0; };
    std::atomic<bool> release{false};
    const auto job = [&release](CSystemContext& context) {
        while (!release.load() && !context.m_bStopRequested.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        context.m_bJobRunning = 0;
    };
    c.m_hooks.programmingJob = job;
    c.m_hooks.updateJob = job;
    const std::string plain = c.GetLangText("GUI", "tip_ConfirmExit");
    const std::string programming = c.GetLangText("GUI", "tip_ConfirmExitProgramming");
    const std::string updating = c.GetLangText("GUI", "tip_ConfirmExitUpdating");
    ASSERT_NE(programming, plain);
    ASSERT_NE(updating, plain);
    ASSERT_NE(updating, programming);
    w.onBox = [](const PopupBoxInfo&) { return 2; }; // Cancel: the window stays, the job runs on
    const auto asked = [&w] {
        EXPECT_FALSE(w.ConfirmExit());
        return w.boxes.empty() ? std::string() : w.boxes.back();
    };
    const auto endJob = [&] {
        release = true;
        ASSERT_TRUE(w.ServeUntil([&] { return !c.JobActive(); })) << "the job never ended";
        release = false;
    };

    EXPECT_EQ(asked(), plain) << "no job yet";

    w.OnProgramButton();
    ASSERT_TRUE(c.JobActive());
    EXPECT_EQ(asked(), programming);
    EXPECT_TRUE(c.JobActive()) << "Cancel left the job running";
    endJob();
    EXPECT_EQ(asked(), plain) << "after the programming job";

    // The update after a programming job is not mistaken for it.
    w.OnUpdateButton();
    ASSERT_TRUE(c.JobActive());
    EXPECT_EQ(asked(), updating);
    endJob();
    EXPECT_EQ(asked(), plain) << "after the update";

    // A programming request that finds no device starts nothing.
    deviceAttached = false;
    w.OnProgramButton();
    EXPECT_FALSE(c.JobActive());
    EXPECT_EQ(asked(), plain) << "no job was started";
}

// A keyboard user starts a job with Return on the focused button. The button is disabled while the job
// runs, so the focus moves to Exit first (a disabled control takes no key); when the buttons come back the
// focus returns to the button that started the job, so Return starts it again. A focus the user moved
// meanwhile is left where it is.
TEST(MainWindow, TheFocusReturnsToTheButtonThatStartedTheJob) {
    using namespace window::id;
    struct Case {
        const char* what;
        int button;
        bool device;
        int movedTo; // where the user moves the focus while the job runs; 0 for nowhere
        int expected;
    };
    const Case cases[] = {
        {"programming", kProgram, true, 0, kProgram},
        {"programming without a device", kProgram, false, 0, kProgram},
        {"update", kUpdate, true, 0, kUpdate},
        {"focus moved to the status box", kProgram, true, kStatus, kStatus},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        BareMainWindow w;
        CSystemContext& c = w.m_context;
        c.m_hooks.discoverDevice = [&t](CSystemContext& context) {
            context.SetComPort(t.device ? "/dev/ttyACM0" : "");
            context.m_bDeviceSeen = t.device ? 1 : 0;
            return t.device ? 1 : 0;
        };
        c.m_hooks.installDriver = [](CSystemContext&) { return 0; };
        std::atomic<bool> release{false};
        c.m_hooks.programmingJob = [&release](CSystemContext& context) {
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            context.m_bJobRunning = 0;
        };
        // The update gives the buttons back itself, as the update procedure does.
        c.m_hooks.updateJob = [&release](CSystemContext& context) {
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            context.EnableJobButtons(true);
        };
        int focusDuringTheBox = -1;
        w.onBox = [&](const PopupBoxInfo&) {
            focusDuringTheBox = w.focus;
            return 1;
        };

        w.focus = t.button;
        if (t.button == kProgram)
            w.OnProgramButton();
        else
            w.OnUpdateButton();
        if (t.device) {
            ASSERT_TRUE(c.JobActive());
            EXPECT_EQ(w.focus, kExit) << "the focus stayed on the disabled button";
            if (t.movedTo)
                w.focus = t.movedTo;
            release = true;
            ASSERT_TRUE(w.ServeUntil([&] { return !c.JobActive(); })) << "the job never ended";
            w.OnTimer(); // the programming job's buttons come back at the timer's tick after its end
        } else {
            EXPECT_EQ(focusDuringTheBox, kExit) << "the box was shown with the focus on a disabled button";
        }
        EXPECT_EQ(w.focus, t.expected);
    }
}

} // namespace
