/*
 * Drags a window by the left button: the press stores its rectangle and the cursor point, each
 * move shifts both, and the release ends the capture. Points are kept in screen coordinates,
 * because client ones shift with the window.
 */
#include "win32ui/window_drag.h"

#include <windowsx.h>

namespace {

POINT ScreenPoint(HWND hWnd, LPARAM lParam) {
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(hWnd, &p);
    return p;
}

} // namespace

void CWindowDrag::OnLButtonDown(HWND hWnd, LPARAM lParam) {
    SetCapture(hWnd);
    GetWindowRect(hWnd, &m_rcDragWindow);
    m_ptDragLast = ScreenPoint(hWnd, lParam);
}

void CWindowDrag::OnMouseMove(HWND hWnd, WPARAM wParam, LPARAM lParam) {
    // Without the capture taken at the press, the stored rectangle and point may be stale.
    if (!(wParam & MK_LBUTTON) || GetCapture() != hWnd)
        return;
    const POINT p = ScreenPoint(hWnd, lParam);
    // A cursor going from (100,100) to (110,95) shifts the rectangle 10 right and 5 up.
    OffsetRect(&m_rcDragWindow, p.x - m_ptDragLast.x, p.y - m_ptDragLast.y);
    SetWindowPos(hWnd, HWND_TOP, m_rcDragWindow.left, m_rcDragWindow.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    m_ptDragLast = p;
}

void CWindowDrag::OnLButtonUp(HWND hWnd) {
    if (GetCapture() == hWnd)
        ReleaseCapture();
}

void CWindowDrag::Route(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN:
        OnLButtonDown(hWnd, lParam);
        break;
    case WM_MOUSEMOVE:
        OnMouseMove(hWnd, wParam, lParam);
        break;
    case WM_LBUTTONUP:
        OnLButtonUp(hWnd);
        break;
    default:
        break;
    }
}
