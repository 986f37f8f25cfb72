#include "win32ui/gdip_button.h"

#include "platform/wide_text_win32.h"
#include "win32ui/high_contrast.h"

#include <commctrl.h>

namespace {

// Each channel times 1.05 and raised by 0.05.
const Gdiplus::ColorMatrix kHotMatrix = {{{1.05f, 0, 0, 0, 0},
                                          {0, 1.05f, 0, 0, 0},
                                          {0, 0, 1.05f, 0, 0},
                                          {0, 0, 0, 1, 0},
                                          {0.05f, 0.05f, 0.05f, 0, 1}}};
// Grey level 0.3 red + 0.59 green + 0.11 blue in every channel.
const Gdiplus::ColorMatrix kGreyMatrix = {{{0.3f, 0.3f, 0.3f, 0, 0},
                                           {0.59f, 0.59f, 0.59f, 0, 0},
                                           {0.11f, 0.11f, 0.11f, 0, 0},
                                           {0, 0, 0, 1, 0},
                                           {0, 0, 0, 0, 1}}};

} // namespace

CGdipButton::~CGdipButton() {
    if (m_hWnd)
        RemoveWindowSubclass(m_hWnd, SubclassProc, 0);
    ForgetPictures();
}

void CGdipButton::Attach(HWND hWnd) {
    m_hWnd = hWnd;
    SetWindowSubclass(hWnd, SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
}

void CGdipButton::SetCaption(const std::string& caption) {
    m_caption = platform::Widen(caption);
    // Also the control's own text, which accessibility tools and the tests read.
    SetWindowTextW(m_hWnd, m_caption.c_str());
}

void CGdipButton::SetCaptionFont(const std::string& face, int height, int weight) {
    m_font.Reset(CreateUiFont(height, weight, face));
}

void CGdipButton::LoadStdImage(window::PictureId id) {
    LoadPngResource(id, m_std);
    ForgetPictures();
}

void CGdipButton::LoadAltImage(window::PictureId id) {
    m_bHasAlt = LoadPngResource(id, m_alt) == 1;
    ForgetPictures();
}

void CGdipButton::SetBackground(Gdiplus::Bitmap* background, const window::Rect& onBackground) {
    m_pBackground = background;
    m_onBackground = onBackground;
    ForgetPictures();
}

void CGdipButton::SetLookState(int disabled, int alternate) {
    m_nDisabled = disabled;
    m_nAlternate = alternate;
    if (disabled)
        m_bHot = false;
    InvalidateRect(m_hWnd, nullptr, FALSE);
    UpdateWindow(m_hWnd);
}

void CGdipButton::ForgetPictures() {
    for (HBITMAP& picture : m_pictures) {
        if (picture)
            DeleteObject(picture);
        picture = nullptr;
    }
    m_bBuilt = false;
}

HBITMAP CGdipButton::BuildPicture(Gdiplus::Bitmap* picture, int width, int height, int shift,
                                  const Gdiplus::ColorMatrix* matrix) const {
    Gdiplus::Bitmap target(width, height, PixelFormat32bppPARGB);
    Gdiplus::Graphics g(&target);
    // The background picture is the same one the parent paints, so its part here joins it seamlessly.
    if (m_pBackground) {
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        g.DrawImage(m_pBackground, Gdiplus::Rect(0, 0, width, height), m_onBackground.x, m_onBackground.y,
                    m_onBackground.width, m_onBackground.height, Gdiplus::UnitPixel);
    }
    if (picture) {
        Gdiplus::ImageAttributes attributes;
        if (matrix)
            attributes.SetColorMatrix(matrix);
        const int w = static_cast<int>(picture->GetWidth());
        const int h = static_cast<int>(picture->GetHeight());
        // The pressed shift grows with the DPI as the button does.
        const int at96 = m_onBackground.width > 0 ? m_onBackground.width : width;
        const int offset = shift ? std::max(1, MulDiv(shift, width, at96)) : 0;
        g.DrawImage(picture, Gdiplus::Rect(offset, offset, width, height), 0, 0, w, h, Gdiplus::UnitPixel,
                    &attributes);
    }
    HBITMAP bitmap = nullptr;
    target.GetHBITMAP(Gdiplus::Color(0, 0, 0), &bitmap);
    return bitmap;
}

void CGdipButton::BuildPictures(int width, int height) {
    ForgetPictures();
    Gdiplus::Bitmap* normal = m_std.Bitmap();
    m_pictures[Normal] = BuildPicture(normal, width, height, 0, nullptr);
    m_pictures[Pressed] = BuildPicture(normal, width, height, 1, nullptr);
    m_pictures[Hot] = BuildPicture(normal, width, height, 0, &kHotMatrix);
    m_pictures[Disabled] = BuildPicture(normal, width, height, 0, &kGreyMatrix);
    if (m_bHasAlt) {
        Gdiplus::Bitmap* alt = m_alt.Bitmap();
        m_pictures[Alt] = BuildPicture(alt, width, height, 0, nullptr);
        m_pictures[AltPressed] = BuildPicture(alt, width, height, 1, nullptr);
        m_pictures[AltHot] = BuildPicture(alt, width, height, 0, &kHotMatrix);
    }
    m_bBuilt = true;
}

void CGdipButton::DrawItem(const DRAWITEMSTRUCT& item) {
    const int width = item.rcItem.right - item.rcItem.left;
    const int height = item.rcItem.bottom - item.rcItem.top;
    if (!m_bBuilt)
        BuildPictures(width, height);
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    Look look = pressed ? Pressed : m_bHot ? Hot : Normal;
    if (m_nDisabled)
        look = Disabled;
    else if (m_nAlternate && m_bHasAlt)
        look = pressed ? AltPressed : m_bHot ? AltHot : Alt;

    // Through a buffer: the picture and the caption reach the screen at once.
    HDC buffer = CreateCompatibleDC(item.hDC);
    HBITMAP canvas = CreateCompatibleBitmap(item.hDC, width, height);
    HGDIOBJ oldCanvas = SelectObject(buffer, canvas);
    const bool contrast = HighContrastOn();
    if (contrast) {
        RECT all{0, 0, width, height};
        FillRect(buffer, &all, GetSysColorBrush(COLOR_BTNFACE));
        FrameRect(buffer, &all, GetSysColorBrush(COLOR_WINDOWTEXT));
    } else if (HBITMAP picture = m_pictures[look]) {
        HDC source = CreateCompatibleDC(item.hDC);
        HGDIOBJ old = SelectObject(source, picture);
        BitBlt(buffer, 0, 0, width, height, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
    }
    if (!m_caption.empty()) {
        HGDIOBJ oldFont = m_font.Get() ? SelectObject(buffer, m_font.Get()) : nullptr;
        const window::Rgb c = m_nDisabled ? window::colour::kDisabledCaption : m_crCaption;
        SetTextColor(buffer, contrast ? GetSysColor(m_nDisabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT)
                                      : RGB(c.r, c.g, c.b));
        SetBkMode(buffer, TRANSPARENT);
        RECT text{0, 0, width, height};
        DrawTextW(buffer, m_caption.c_str(), static_cast<int>(m_caption.size()), &text,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (oldFont)
            SelectObject(buffer, oldFont);
    }
    // The system's focus mark, unless the system hides it until the keyboard is used.
    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
        const int at96 = m_onBackground.width > 0 ? m_onBackground.width : width;
        const int inset = std::max(1, MulDiv(window::kFocusInset, width, at96));
        RECT mark{inset, inset, width - inset, height - inset};
        DrawFocusRect(buffer, &mark);
    }
    BitBlt(item.hDC, item.rcItem.left, item.rcItem.top, width, height, buffer, 0, 0, SRCCOPY);
    SelectObject(buffer, oldCanvas);
    DeleteObject(canvas);
    DeleteDC(buffer);
}

LRESULT CALLBACK CGdipButton::SubclassProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                           DWORD_PTR self) {
    (void)hWnd;
    return reinterpret_cast<CGdipButton*>(self)->OnMessage(message, wParam, lParam);
}

void CGdipButton::LeaveHot() {
    KillTimer(m_hWnd, kHotCheckTimer);
    if (m_bHot) {
        m_bHot = false;
        InvalidateRect(m_hWnd, nullptr, FALSE);
    }
}

LRESULT CGdipButton::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDBLCLK:
        // A double click acts as a single click.
        return DefSubclassProc(m_hWnd, WM_LBUTTONDOWN, wParam, lParam);
    case WM_MOUSEMOVE:
        if (!m_bTracking) {
            TRACKMOUSEEVENT track{sizeof track, TME_HOVER | TME_LEAVE, m_hWnd, 1};
            m_bTracking = TrackMouseEvent(&track) != FALSE;
        }
        break;
    case WM_MOUSEHOVER: {
        // The hover report ends only the hover's tracking; the leave's goes on. Asking for the leave again
        // here would end the tracking that is under way, and Wine reports that as a leave at once.
        // A hover report can arrive after the pointer has already gone: only a pointer still here lights up.
        POINT cursor{};
        GetCursorPos(&cursor);
        if (!m_bHot && !m_nDisabled && WindowFromPoint(cursor) == m_hWnd) {
            m_bHot = true;
            InvalidateRect(m_hWnd, nullptr, FALSE);
            // A leave report that never comes (seen under Wine when the pointer jumps away under load) would
            // leave the button lit: while lit, it also looks for the pointer itself.
            SetTimer(m_hWnd, kHotCheckTimer, kHotCheckMs, nullptr);
        }
        break;
    }
    case WM_TIMER:
        if (wParam != kHotCheckTimer)
            break;
        {
            POINT cursor{};
            GetCursorPos(&cursor);
            if (WindowFromPoint(cursor) != m_hWnd)
                LeaveHot();
        }
        return 0;
    case WM_MOUSELEAVE:
        m_bTracking = false;
        LeaveHot();
        break;
    case WM_ERASEBKGND:
        // The picture covers the whole button.
        return 1;
    case WM_NCDESTROY: {
        HWND hWnd = m_hWnd;
        RemoveWindowSubclass(hWnd, SubclassProc, 0);
        m_hWnd = nullptr;
        return DefSubclassProc(hWnd, message, wParam, lParam);
    }
    default:
        break;
    }
    return DefSubclassProc(m_hWnd, message, wParam, lParam);
}
