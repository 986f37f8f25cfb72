/*
 * Finds a window's DPI and places windows with it, converting the 96 DPI layout to pixels just
 * before each SetWindowPos call.
 */
#include "win32ui/dpi_scale.h"

CDpiScale CDpiScale::ForWindow(HWND hWnd) {
    // GetDpiForWindow came with Windows 10 1607; before it, the system DPI is the only one.
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpi = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    // A result of 0, given for an invalid window, becomes 96 in the constructor.
    if (getDpi)
        return CDpiScale(getDpi(hWnd));
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
    return CDpiScale(static_cast<UINT>(dpi));
}

void CDpiScale::Place(HWND hWnd, const window::Rect& r) const {
    const RECT rc = Rect(r);
    SetWindowPos(hWnd, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// At 144 DPI a width of 400 becomes 600, which on a work area from 0 to 1920 puts the left edge at
// 660. Adding work.left and work.top keeps this right on monitors whose origin is not 0. A window
// larger than the work area overhangs both sides equally.
void CentreOnWorkArea(HWND hWnd, const CDpiScale& scale, int width, int height, HWND onMonitorOf) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(onMonitorOf, MONITOR_DEFAULTTONEAREST), &info);
    const RECT& work = info.rcWork;
    const int w = scale.Px(width);
    const int h = scale.Px(height);
    SetWindowPos(hWnd, nullptr, work.left + (work.right - work.left - w) / 2,
                 work.top + (work.bottom - work.top - h) / 2, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void MoveToSuggestedRect(HWND hWnd, LPARAM lParam) {
    const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
    SetWindowPos(hWnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(hWnd, nullptr, TRUE);
}
