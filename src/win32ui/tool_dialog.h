#pragma once

#include "win32ui/dialog.h"
#include "win32ui/dpi_scale.h"
#include "win32ui/gdip_button.h"
#include "win32ui/png_resource.h"
#include "win32ui/status_box.h"
#include "win32ui/style_progress.h"
#include "win32ui/ui_font.h"
#include "win32ui/window_drag.h"
#include "window/main_window.h"

#include <atomic>

// The main window (dialog 102): the Win32 front-end of the system context it owns (see window::CMainWindow).
// It draws what the context reports and turns buttons, keys and device changes into the context's requests.
class CTORVAN_FIRMWARE_UPDATE_TOOLDlg final : public CDialog, public window::CMainWindow {
public:
    static constexpr int kTemplate = 102;

    CTORVAN_FIRMWARE_UPDATE_TOOLDlg();
    ~CTORVAN_FIRMWARE_UPDATE_TOOLDlg() override;

protected:
    BOOL OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    void SetStatusText(const std::string& text) override;
    void SetJobButton(int id, bool enable, int state, int altState) override;
    int RunPopupBox(const PopupBoxInfo& info) override;
    void SetBarRange(int lower, int upper) override;
    void GetBarRange(int& lower, int& upper) const override;
    void SetBarPos(int pos) override;
    void StartTimer(int intervalMs) override;
    void StopTimer() override;
    int FocusedControl() const override;
    void FocusControl(int id) override;

private:
    // A job in progress holds off the end of the session: the reason the shutdown screen shows is set while
    // it runs, and WM_QUERYENDSESSION is answered FALSE.
    void JobStarted() override;
    void JobEnded() override;
    void SetShutdownReason();
    LRESULT OnQueryEndSession();
    void OnExitCommand();
    void OnPaint();
    // Places the controls, fonts and pictures for the window's DPI.
    void Layout();

    static constexpr UINT_PTR kProgressTimer = 0;
    // Wakes the window to serve the calls of other threads.
    static constexpr UINT kCallMessage = WM_APP + 1;
    // A job's worker has ended (posted from it): the end of the session is no longer held off.
    static constexpr UINT kJobEndedMessage = WM_APP + 2;
    // Windows ends a program a few seconds after WM_ENDSESSION; a stopped job ends well within a second.
    static constexpr std::chrono::milliseconds kSessionEndBound{3000};

    // Where the wake-ups go; none before the window exists.
    std::atomic<HWND> m_hCallTarget{nullptr};
    CDpiScale m_scale;
    HICON m_hIcon = nullptr;
    HICON m_hSmallIcon = nullptr;
    CGdipButton m_btnProgram;
    CGdipButton m_btnUpdate;
    CGdipButton m_btnExit;
    StyleProgress m_progress;
    CStatusBox m_editStatus;
    HWND m_staticTitle = nullptr;
    CUiFont m_pTitleFont;
    CUiFont m_pInfoFont;
    CGdiPlusBitmapResource m_background;
    HBITMAP m_bmpBackground = nullptr;
    HBRUSH m_hStatusBrush = nullptr;
    CWindowDrag m_drag;
};
