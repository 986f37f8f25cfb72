/*
 * Shows a message as a modal box and reports which way it was closed. SetPopupInfo has to come
 * before DoModal, because OnInitDialog fills the controls from the stored info. Everything that
 * depends on the DPI sits in Layout, which runs once at the start and again when the DPI changes.
 * OnCommand ends the box with 1 or 2, and DoModal passes that on.
 */
#include "win32ui/popup_box.h"

#include "platform/wide_text_win32.h"
#include "win32ui/paint_background.h"
#include "win32ui/status_box.h"
#include "window/popup_text.h"

namespace {
namespace layout = window::popup;
} // namespace

void PopupBox::SetPopupInfo(const PopupBoxInfo& info) {
    m_info = window::PopupBoxCopy(info);
}

int PopupBox::DoModal() {
    const INT_PTR result = CDialog::DoModal();
    // The picture is needed for as long as the window can be painted, so it is deleted after the
    // dialog has closed. Clearing the handle lets the same object be shown again.
    if (m_hBackground)
        DeleteObject(m_hBackground);
    m_hBackground = nullptr;
    // Anything other than 1 counts as 2, so an unexpected result is not taken for OK.
    return result == 1 ? 1 : 2;
}

BOOL PopupBox::OnInitDialog() {
    LoadPngResource(window::PictureId::PopupBackground, m_background);
    m_btnOK.Attach(GetDlgItem(window::id::kPopupOK));
    m_btnCancel.Attach(GetDlgItem(window::id::kPopupCancel));
    // The box's own text too: what a screen reader announces the dialog by.
    SetWindowTextW(m_hWnd, platform::Widen(m_info.strTitle).c_str());
    SetDlgItemTextW(m_hWnd, window::id::kTitle, platform::Widen(m_info.strTitle).c_str());
    SetDlgItemTextW(m_hWnd, window::id::kPopupMessage, ControlText(m_info.strText).c_str());
    // Type 1 is the box with a lone OK button. Escape still arrives as IDCANCEL and gives 2,
    // although Cancel is hidden.
    if (m_info.nType == 1)
        ShowWindow(m_btnCancel.Handle(), SW_HIDE);
    m_btnOK.SetCaption(m_info.strOK);
    m_btnCancel.SetCaption(m_info.strCancel);
    for (CGdipButton* button : {&m_btnOK, &m_btnCancel}) {
        button->SetCaptionColor(window::colour::kPopupButtonText);
        button->LoadStdImage(window::PictureId::PopupButton);
        button->LoadAltImage(window::PictureId::PopupButtonAlt);
    }
    Layout();
    // Comes after Layout, which sets m_scale. Without an owner the box passes itself as the window
    // to go by.
    CentreOnWorkArea(m_hWnd, m_scale, layout::kWidth, layout::kHeight, m_hOwner ? m_hOwner : m_hWnd);
    return TRUE;
}

void PopupBox::Layout() {
    m_scale = CDpiScale::ForWindow(m_hWnd);
    // Layout runs again for a new DPI, so the picture of the former size is deleted before it is
    // replaced. If the resource is missing, RenderBitmap gives null and the ground is painted
    // black.
    if (m_hBackground)
        DeleteObject(m_hBackground);
    m_hBackground =
        RenderBitmap(m_background.Bitmap(), m_scale.Px(layout::kWidth), m_scale.Px(layout::kHeight));

    // A control keeps the font's handle and not a copy. The fonts are therefore members, and both
    // are sent to their controls again after each change.
    m_titleFont.Reset(CreateUiFont(m_scale.Px(layout::kTitleHeight), layout::kWeight, layout::kFace));
    m_textFont.Reset(CreateUiFont(m_scale.Px(layout::kTextHeight), layout::kWeight, layout::kFace));
    HWND title = GetDlgItem(window::id::kTitle);
    HWND message = GetDlgItem(window::id::kPopupMessage);
    SendMessageW(title, WM_SETFONT, reinterpret_cast<WPARAM>(m_titleFont.Get()), FALSE);
    SendMessageW(message, WM_SETFONT, reinterpret_cast<WPARAM>(m_textFont.Get()), FALSE);
    m_scale.Place(title, layout::kTitle);

    // How tall the message is in its font and width, for a lone OK button's extra room.
    window::Rect messageRect = layout::kMessage;
    {
        const std::wstring text = ControlText(m_info.strText);
        HDC dc = GetDC(message);
        HGDIOBJ old = SelectObject(dc, m_textFont.Get());
        // With DT_CALCRECT nothing is drawn: the width stays the limit for wrapping and the bottom
        // receives the height. The font must be selected first, or the DC's default font would be
        // measured.
        RECT needed{0, 0, m_scale.Px(messageRect.width), 0};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
                  DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
        SelectObject(dc, old);
        ReleaseDC(message, dc);
        // The height was measured in screen pixels, while the layout works in units of 96 DPI. If
        // Px(96) is 144, a measured 90 becomes 60 before MessageHeight sees it.
        messageRect.height = layout::MessageHeight(m_info.nType, MulDiv(needed.bottom, 96, m_scale.Px(96)));
    }
    m_scale.Place(message, messageRect);

    const window::Rect ok{layout::kButtonX, layout::OKTop(m_info.nType), layout::kButtonWidth,
                          layout::kButtonHeight};
    const window::Rect cancel{layout::kButtonX, layout::kLowerButtonTop, layout::kButtonWidth,
                              layout::kButtonHeight};
    // These rectangles stay unscaled because they describe a place in the picture's own pixels.
    // Place scales the same ones for the screen.
    m_btnOK.SetBackground(m_background.Bitmap(), ok);
    m_btnCancel.SetBackground(m_background.Bitmap(), cancel);
    for (CGdipButton* button : {&m_btnOK, &m_btnCancel})
        button->SetCaptionFont(layout::kFace, m_scale.Px(layout::kTextHeight), layout::kWeight);
    m_scale.Place(m_btnOK.Handle(), ok);
    m_scale.Place(m_btnCancel.Handle(), cancel);
}

void PopupBox::OnCommand(int id, int) {
    switch (id) {
    case window::id::kPopupOK:
        EndDialog(1);
        break;
    case window::id::kPopupCancel:
    case IDCANCEL:
        EndDialog(2);
        break;
    case IDOK: {
        // Enter: the button that has the focus, else OK.
        const HWND focus = GetFocus();
        EndDialog(focus && focus == m_btnCancel.Handle() ? 2 : 1);
        break;
    }
    default:
        break;
    }
}

// True means the message is answered, with the reply in `result`. False leaves it to the default
// handling.
bool PopupBox::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_ERASEBKGND:
        PaintBackground(m_hWnd, reinterpret_cast<HDC>(wParam), m_hBackground);
        result = 1;
        return true;
    case WM_CTLCOLORSTATIC:
        return TransparentText(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam),
                               {window::id::kTitle, window::id::kPopupMessage}, window::colour::kText,
                               result);
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->hwndItem == m_btnOK.Handle())
            m_btnOK.DrawItem(*item);
        else if (item->hwndItem == m_btnCancel.Handle())
            m_btnCancel.DrawItem(*item);
        else
            return false;
        result = TRUE;
        return true;
    }
    case WM_DPICHANGED: {
        Layout();
        MoveToSuggestedRect(m_hWnd, lParam);
        return true;
    }
    default:
        // The drag helper sees only messages not handled above, and the default handling follows
        // in any case.
        m_drag.Route(m_hWnd, message, wParam, lParam);
        return false;
    }
}
