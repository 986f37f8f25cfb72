#include "window/main_window.h"

#include "window/popup_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The shared half of the main window with nothing drawn: its message boxes are recorded and answered by
// `onBox`, on the test's thread, which serves the calls of the workers as a window's event loop would.
class BareMainWindow final : public window::CMainWindow {
public:
    BareMainWindow()
        : CMainWindow([this] {
              std::lock_guard lock(m_mutex);
              ++m_wakes;
              m_woken.notify_all();
              return true;
          }) {}
    ~BareMainWindow() override { StopJob(); }

    // Serves the workers' calls until `done` holds or the time is up.
    template <typename Pred> bool ServeUntil(Pred done, std::chrono::milliseconds limit = 5s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::unique_lock lock(m_mutex);
            if (!m_woken.wait_for(lock, 5ms, [&] { return m_wakes > 0; }))
                continue;
            m_wakes = 0;
            lock.unlock();
            ServeCalls();
        }
        return true;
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
    std::mutex m_mutex;
    std::condition_variable m_woken;
    int m_wakes = 0; // under m_mutex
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
