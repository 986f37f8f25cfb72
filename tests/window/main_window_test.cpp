#include "window/main_window.h"

#include "window/popup_text.h"

#include "owner_loop.h"

#include <gtest/gtest.h>

#include <string>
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
    const std::string question = window::ExitQuestion(c).strText;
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

} // namespace
