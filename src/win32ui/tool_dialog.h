#pragma once

#include "app/system_context.h"
#include "settings/tool_window.h"
#include "win32ui/dialog.h"
#include "win32ui/dpi_scale.h"
#include "win32ui/gdip_button.h"
#include "win32ui/png_resource.h"
#include "win32ui/status_box.h"
#include "win32ui/style_progress.h"
#include "win32ui/ui_font.h"
#include "win32ui/win_call.h"
#include "win32ui/window_drag.h"

// The main window (dialog 102): the Win32 front-end of the system context it owns. It shows what the context
// reports (IToolWindow, carried over to its own thread) and turns buttons, keys and device changes into the
// context's requests.
class CTORVAN_FIRMWARE_UPDATE_TOOLDlg final : public CDialog, public IToolWindow {
public:
    static constexpr int kTemplate = 102;

    CTORVAN_FIRMWARE_UPDATE_TOOLDlg();
    ~CTORVAN_FIRMWARE_UPDATE_TOOLDlg() override;

    // IToolWindow, callable from any thread.
    void ShowStatus(const std::string& text, bool popup) override;
    void EnableJobButtons(bool enable) override;
    int PopupBox(const PopupBoxInfo& info) override;
    void SetProgressRange(int lower, int upper) override;
    void SetProgressPos(int pos) override;
    void StartProgressTimer(int intervalMs) override;

    CSystemContext m_context;

protected:
    BOOL OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void OnProgramButton();
    void OnUpdateButton();
    void OnExitCommand();
    void OnTimer();
    void OnDeviceChange();
    void OnPaint();
    // Places the controls, fonts and pictures for the window's DPI.
    void Layout();
    // Lets no later call of a running job reach the window, asks the job to stop and waits for it.
    void StopJob();

    static constexpr UINT_PTR kProgressTimer = 0;

    CWinCall m_ui;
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
