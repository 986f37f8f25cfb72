#pragma once

#include "app/system_context.h"
#include "settings/tool_window.h"
#include "window/call_channel.h"

#include <chrono>
#include <string>

namespace window {

// The half of the main window that every front-end shares: what the system context reports, carried over to
// the window's thread, and the rules of the buttons, the bar's timer and the exit. A front-end supplies the
// drawing through the methods below, each called on the window's thread.
class CMainWindow : public IToolWindow {
public:
    CMainWindow(const CMainWindow&) = delete;
    CMainWindow& operator=(const CMainWindow&) = delete;

    // IToolWindow, callable from any thread.
    void ShowStatus(const std::string& text, bool popup) final;
    void EnableJobButtons(bool enable) final;
    int PopupBox(const PopupBoxInfo& info) final;
    void SetProgressRange(int lower, int upper) final;
    void SetProgressPos(int pos) final;
    void StartProgressTimer(int intervalMs) final;

    // Handlers, on the window's thread.
    void OnProgramButton();
    void OnUpdateButton();
    void OnDeviceChange() { m_context.FindOrInstall(); }
    void OnTimer();
    // Lets no later call of a running job reach the window, asks the job to stop and waits for it.
    void StopJob();
    // The system asks whether the session may end: not while a job runs (cut off, it would leave the device
    // unprogrammed or the program folder half written).
    bool SessionMayEnd() const { return !m_context.JobActive(); }
    // The session ends all the same: a running job is stopped as the exit stops it, but waited for at most
    // `bound`, after which the system ends the process. Not while a worker's message box is up: as for the
    // exit, that worker waits for this thread.
    void OnSessionEnd(std::chrono::milliseconds bound);

    // The question asked before the window closes: while a programming job runs it says that the device is
    // left unprogrammed, while an update runs that the update stops; otherwise the plain question.
    PopupBoxInfo ExitQuestion() const;

    CSystemContext m_context;

protected:
    // `wake` has the window's thread call ServeCalls soon (see CCallChannel).
    explicit CMainWindow(CCallChannel::Wake wake);
    // A front-end calls StopJob in its own destructor, before its controls go.
    ~CMainWindow() override;

    // Asks the exit question; true when the window is to close, the job and the timer then stopped.
    bool ConfirmExit();
    void ServeCalls() { m_calls.Serve(); }

    virtual void SetStatusText(const std::string& text) = 0;
    // A job button (id::kProgram, kUpdate, kExit) enabled or not, and its look (CGdipButton::SetLookState).
    virtual void SetJobButton(int id, bool enable, int state, int altState) = 0;
    // Runs the message box modally; 1 for OK, 2 otherwise.
    virtual int RunPopupBox(const PopupBoxInfo& info) = 0;
    virtual void SetBarRange(int lower, int upper) = 0;
    virtual void GetBarRange(int& lower, int& upper) const = 0;
    virtual void SetBarPos(int pos) = 0;
    virtual void StartTimer(int intervalMs) = 0;
    virtual void StopTimer() = 0;
    // A button has started a job (IToolWindow::JobEnded tells its end, from the worker).
    virtual void JobStarted() {}
    // The id of the window's control that has (or, the window inactive, will get back) the keyboard focus;
    // 0 for none of them.
    virtual int FocusedControl() const = 0;
    virtual void FocusControl(int id) = 0;

private:
    enum class Job { None, Programming, Update };

    CCallChannel m_calls;
    // The job the buttons started last; it is the one running while the context has a job.
    Job m_startedJob = Job::None;
    // The button pressed last (id::kProgram or kUpdate), which gets the focus back when the buttons return.
    int m_nJobButton = 0;
    // The focus was moved off a button being disabled, to Exit.
    bool m_bFocusParked = false;
};

} // namespace window
