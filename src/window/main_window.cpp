#include "window/main_window.h"

#include "window/popup_text.h"
#include "window/progress_tick.h"
#include "window/window_layout.h"

namespace window {

CMainWindow::CMainWindow(CCallChannel::Wake wake) : m_calls(std::move(wake)) {
    m_context.AttachWindow(this);
}

CMainWindow::~CMainWindow() {
    StopJob();
    m_context.AttachWindow(nullptr);
}

void CMainWindow::OnProgramButton() {
    m_nJobButton = id::kProgram;
    if (m_context.RequestProgramming()) {
        m_startedJob = Job::Programming;
        JobStarted();
    }
}

void CMainWindow::OnUpdateButton() {
    m_nJobButton = id::kUpdate;
    if (m_context.RequestUpdate()) {
        m_startedJob = Job::Update;
        JobStarted();
    }
}

PopupBoxInfo CMainWindow::ExitQuestion() const {
    const char* key = "tip_ConfirmExit";
    if (m_context.JobActive()) {
        if (m_startedJob == Job::Programming)
            key = "tip_ConfirmExitProgramming";
        else if (m_startedJob == Job::Update)
            key = "tip_ConfirmExitUpdating";
    }
    return m_context.MakePopupInfo(2, m_context.GetLangText("GUI", key));
}

void CMainWindow::ShowStatus(const std::string& text, bool popup) {
    if (!m_calls.Run([&] { SetStatusText(text); }))
        return;
    if (popup)
        PopupBox(m_context.MakePopupInfo(1, text));
}

void CMainWindow::EnableJobButtons(bool enable) {
    m_calls.Run([&] {
        if (enable) {
            for (int id : {id::kProgram, id::kUpdate, id::kExit})
                SetJobButton(id, true, 0, 0);
            // A keyboard user presses Return again on the button that started the job, unless the focus was
            // taken elsewhere meanwhile.
            if (m_bFocusParked && FocusedControl() == id::kExit && m_nJobButton != 0)
                FocusControl(m_nJobButton);
            m_bFocusParked = false;
        } else {
            // A disabled control keeps the focus but takes no key: the focus goes to Exit, which stays usable
            // (it is how a running job is stopped).
            const int focused = FocusedControl();
            if (focused == id::kProgram || focused == id::kUpdate) {
                FocusControl(id::kExit);
                m_bFocusParked = true;
            }
            for (int id : {id::kProgram, id::kUpdate})
                SetJobButton(id, false, 1, 2);
        }
    });
}

int CMainWindow::PopupBox(const PopupBoxInfo& info) {
    // No caller has a use for any other kind of box; such a request is answered as cancelled.
    if (!IsKnownPopupType(info.nType))
        return 2;
    int result = 2;
    m_calls.Run([&] { result = RunPopupBox(info); });
    return result;
}

void CMainWindow::SetProgressRange(int lower, int upper) {
    m_calls.Run([&] { SetBarRange(lower, upper); });
}

void CMainWindow::SetProgressPos(int pos) {
    m_calls.Run([&] { SetBarPos(pos); });
}

void CMainWindow::StartProgressTimer(int intervalMs) {
    m_calls.Run([&] { StartTimer(intervalMs); });
}

bool CMainWindow::ConfirmExit() {
    // A close request that reaches the window while a worker's message box is up waits for that box: stopping
    // the job now would wait for a worker that waits for the box below us.
    if (m_calls.Serving())
        return false;
    if (PopupBox(ExitQuestion()) != 1)
        return false;
    StopJob();
    StopTimer();
    return true;
}

void CMainWindow::OnTimer() {
    int lower = 0;
    int upper = 0;
    GetBarRange(lower, upper);
    const ProgressTick tick =
        OnProgressTick(m_context.m_nProgressCount.load(), m_context.m_bJobRunning.load(), lower, upper);
    SetBarPos(tick.position);
    if (tick.jobOver) {
        EnableJobButtons(true);
        StopTimer();
    }
}

void CMainWindow::OnSessionEnd(std::chrono::milliseconds bound) {
    if (m_calls.Serving())
        return;
    m_calls.Close();
    m_context.StopJobWithin(bound);
}

void CMainWindow::StopJob() {
    // The worker may be waiting for this thread, which will not serve it any more: its calls are released
    // first, so the wait for it needs no event loop.
    m_calls.Close();
    m_context.StopJob();
}

} // namespace window
