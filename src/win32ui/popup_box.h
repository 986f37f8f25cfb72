#pragma once

#include "settings/tool_window.h"
#include "win32ui/dialog.h"
#include "win32ui/dpi_scale.h"
#include "win32ui/gdip_button.h"
#include "win32ui/png_resource.h"
#include "win32ui/ui_font.h"
#include "win32ui/window_drag.h"

// The tool's own message box (dialog 129): a title line, a centred message and OK (and Cancel) picture
// buttons on a picture background. DoModal returns 1 for OK; 2 for Cancel, Escape or a close request.
class PopupBox final : public CDialog {
public:
    static constexpr int kTemplate = 129;

    explicit PopupBox(HWND owner) : CDialog(kTemplate, owner) {}

    void SetPopupInfo(const PopupBoxInfo& info);
    int DoModal();

    PopupBoxInfo m_info;

protected:
    BOOL OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void Layout();

    CDpiScale m_scale;
    CGdiPlusBitmapResource m_background;
    HBITMAP m_hBackground = nullptr;
    CUiFont m_titleFont;
    CUiFont m_textFont;
    CGdipButton m_btnOK;
    CGdipButton m_btnCancel;
    CWindowDrag m_drag;
};
