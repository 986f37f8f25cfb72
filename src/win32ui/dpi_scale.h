#pragma once

#include "window/window_layout.h"

#include <windows.h>

// The fixed layout in pixels at 96 DPI, scaled to the DPI of the monitor a window is on.
class CDpiScale {
public:
    explicit CDpiScale(UINT dpi = 96) : m_dpi(dpi ? dpi : 96) {}
    // The DPI the system gives the window (its monitor's, as the program is per-monitor aware).
    static CDpiScale ForWindow(HWND hWnd);

    UINT Dpi() const { return m_dpi; }
    int Px(int at96) const { return MulDiv(at96, static_cast<int>(m_dpi), 96); }
    RECT Rect(const window::Rect& r) const {
        const int left = Px(r.x);
        const int top = Px(r.y);
        return {left, top, left + Px(r.width), top + Px(r.height)};
    }
    // Places the child `hWnd` at `r` of its parent's client area.
    void Place(HWND hWnd, const window::Rect& r) const;

private:
    UINT m_dpi;
};

// Resizes `hWnd` to `width` x `height` (at 96 DPI, scaled) and centres it on the work area of the monitor
// that holds `onMonitorOf`.
void CentreOnWorkArea(HWND hWnd, const CDpiScale& scale, int width, int height, HWND onMonitorOf);
// Takes the rectangle WM_DPICHANGED suggests (lParam) and repaints the whole window.
void MoveToSuggestedRect(HWND hWnd, LPARAM lParam);
