/*
 * Draws a progress bar and keeps its values in a window class of its own. Each window holds a
 * State, which Proc changes on progress messages and Paint reads. The StyleProgress methods just
 * send those messages, so the window's copy of the values is the only one. Register has to run
 * before such a window is created, and Attach before the other methods have an effect.
 */
#include "win32ui/style_progress.h"

#include "win32ui/high_contrast.h"
#include "win32ui/png_resource.h"
#include "window/window_layout.h"

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>

namespace {

// One per window, allocated in WM_NCCREATE and deleted in WM_NCDESTROY. Until the owner sets
// something, these defaults show a half-filled bar.
struct State {
    int lower = 0;
    int upper = 100;
    int pos = 50;
    int step = 5;
};

Gdiplus::Color Opaque(window::Rgb c) {
    return Gdiplus::Color(255, c.r, c.g, c.b);
}

// Translucent white over the upper half and black over the lower edge: the glossy look.
void PaintGloss(Gdiplus::Graphics& g, const Gdiplus::Rect& r) {
    if (r.Width <= 0 || r.Height <= 0)
        return;
    Gdiplus::SolidBrush white(Gdiplus::Color(90, 255, 255, 255));
    g.FillRectangle(&white, Gdiplus::Rect(r.X, r.Y, r.Width, r.Height / 2));
    Gdiplus::SolidBrush black(Gdiplus::Color(40, 0, 0, 0));
    // At a height of 21 the white covers the upper 10 rows and the shade the lowest 5. Below a
    // height of 4 the division gives 0 and there is no shade.
    const int shade = r.Height / 4;
    g.FillRectangle(&black, Gdiplus::Rect(r.X, r.Y + r.Height - shade, r.Width, shade));
}

// The filled width: the position's share of the range, rounded to single precision, times the width, cut to
// whole pixels.
int FillWidth(const State& s, int width) {
    const int span = s.upper - s.lower;
    // An empty range shows no fill. Dividing by it would give infinity or NaN, which cannot be
    // converted to a whole number.
    if (span == 0)
        return 0;
    const float share = static_cast<float>(static_cast<double>(s.pos) / span);
    // For example, position 33 in a range of 0 to 100 and a width of 50 gives 16.5, cut to 16.
    return std::clamp(static_cast<int>(share * static_cast<float>(width)), 0, width);
}

void Paint(HWND hWnd, const State& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hWnd, &ps);
    RECT client;
    GetClientRect(hWnd, &client);
    const int w = client.right;
    const int h = client.bottom;
    // Off screen first, so the bar does not flicker.
    HDC buffer = CreateCompatibleDC(dc);
    // Made from the window's DC, because a bitmap compatible with the fresh memory DC would be
    // monochrome. The minimum of 1 keeps the canvas usable when the client area is empty.
    HBITMAP canvas = CreateCompatibleBitmap(dc, std::max(w, 1), std::max(h, 1));
    HGDIOBJ old = SelectObject(buffer, canvas);
    if (HighContrastOn()) {
        // The system's colours, without the gloss: the window's ground and the highlight for the filled part.
        RECT trough{0, 0, w, h};
        FillRect(buffer, &trough, GetSysColorBrush(COLOR_WINDOW));
        FrameRect(buffer, &trough, GetSysColorBrush(COLOR_WINDOWTEXT));
        RECT bar{1, 1, 1 + FillWidth(s, w - 2), h - 1};
        FillRect(buffer, &bar, GetSysColorBrush(COLOR_HIGHLIGHT));
    } else {
        // This object ends with the block, before the BitBlt, so its drawing has reached the
        // buffer by then.
        Gdiplus::Graphics g(buffer);
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        const Gdiplus::Rect trough(0, 0, w, h);
        Gdiplus::SolidBrush troughBrush(Opaque(window::colour::kTrough));
        g.FillRectangle(&troughBrush, trough);
        PaintGloss(g, trough);
        // Leaves a border of one pixel in which the trough stays visible around the bar. At a
        // client width of 200 a full bar is 198 wide.
        const Gdiplus::Rect reduced(1, 1, w - 2, h - 2);
        const int fill = FillWidth(s, reduced.Width);
        if (fill > 0) {
            const Gdiplus::Rect bar(reduced.X, reduced.Y, fill, reduced.Height);
            Gdiplus::SolidBrush barBrush(Opaque(window::colour::kBar));
            g.FillRectangle(&barBrush, bar);
            PaintGloss(g, bar);
        }
    }
    BitBlt(dc, 0, 0, w, h, buffer, 0, 0, SRCCOPY);
    // The canvas has to be out of the DC before it can be deleted.
    SelectObject(buffer, old);
    DeleteObject(canvas);
    DeleteDC(buffer);
    EndPaint(hWnd, &ps);
}

LRESULT CALLBACK Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for messages that arrive before WM_NCCREATE or after WM_NCDESTROY, which is why the
    // cases below test it.
    auto* s = reinterpret_cast<State*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE:
        // Goes on to DefWindowProcW, whose TRUE lets the creation continue.
        SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new State));
        break;
    case WM_NCDESTROY:
        delete s;
        // A later message then finds null instead of the deleted State.
        SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
        break;
    case WM_ERASEBKGND:
        // Claims the background is erased without touching it. Paint covers the whole client area,
        // and erasing first would flicker.
        return 1;
    case WM_PAINT:
        if (s) {
            Paint(hWnd, *s);
            return 0;
        }
        break;
    case PBM_SETRANGE32:
        if (s) {
            s->lower = static_cast<int>(wParam);
            s->upper = static_cast<int>(lParam);
            // Only the drawing is refreshed. The position keeps its value until the next
            // PBM_SETPOS clamps it to the new limits.
            InvalidateRect(hWnd, nullptr, FALSE);
        }
        return 0;
    case PBM_GETRANGE:
        if (s) {
            if (auto* range = reinterpret_cast<PBRANGE*>(lParam)) {
                range->iLow = s->lower;
                range->iHigh = s->upper;
            }
            return wParam ? s->lower : s->upper;
        }
        return 0;
    case PBM_SETPOS:
        if (s) {
            const int previous = s->pos;
            // The range may be given in reverse, and std::clamp requires its lower bound not to
            // exceed the upper one.
            s->pos = std::clamp(static_cast<int>(wParam), std::min(s->lower, s->upper),
                                std::max(s->lower, s->upper));
            InvalidateRect(hWnd, nullptr, FALSE);
            // Paints at once, so the bar moves even when the caller keeps this thread busy and no
            // WM_PAINT would be fetched.
            UpdateWindow(hWnd);
            return previous;
        }
        return 0;
    case PBM_GETPOS:
        return s ? s->pos : 0;
    case WM_GETOBJECT:
        // Accessibility clients know the system's progress bar, not this class: they are answered by the
        // system's proxy for one, which reads the position and range through the messages above.
        if (static_cast<LONG>(lParam) == static_cast<LONG>(OBJID_CLIENT)) {
            IAccessible* proxy = nullptr;
            if (SUCCEEDED(CreateStdAccessibleProxyW(hWnd, L"msctls_progress32", OBJID_CLIENT, IID_IAccessible,
                                                    reinterpret_cast<void**>(&proxy)))) {
                // The returned value holds its own reference, so the one obtained here is
                // released. If no proxy can be made, the default handling answers.
                const LRESULT result = LresultFromObject(IID_IAccessible, wParam, proxy);
                proxy->Release();
                return result;
            }
        }
        break;
    case PBM_SETSTEP:
        if (s) {
            const int previous = s->step;
            s->step = static_cast<int>(wParam);
            return previous;
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

} // namespace

void StyleProgress::Register() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);
}

void StyleProgress::SetRange(int lower, int upper) {
    // Negative limits survive the casts, because Proc converts both values back to int.
    SendMessageW(m_hWnd, PBM_SETRANGE32, static_cast<WPARAM>(lower), static_cast<LPARAM>(upper));
}

void StyleProgress::GetRange(int& lower, int& upper) const {
    // Zeroed first, so both limits are 0 when no window answers.
    PBRANGE range{};
    // The TRUE merely selects which limit is the return value, which is ignored here. Both limits
    // come back through the structure.
    SendMessageW(m_hWnd, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    lower = range.iLow;
    upper = range.iHigh;
}

void StyleProgress::SetPos(int pos) {
    SendMessageW(m_hWnd, PBM_SETPOS, static_cast<WPARAM>(pos), 0);
}

int StyleProgress::GetPos() const {
    return static_cast<int>(SendMessageW(m_hWnd, PBM_GETPOS, 0, 0));
}

void StyleProgress::SetStep(int step) {
    SendMessageW(m_hWnd, PBM_SETSTEP, static_cast<WPARAM>(step), 0);
}
