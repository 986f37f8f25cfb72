#pragma once

#include <windows.h>

// Moves a caption-less window by its background: the left button pressed on the window's own area captures
// the mouse; each move while captured shifts the window by the cursor's travel.
class CWindowDrag {
public:
    // The window's WM_LBUTTONDOWN, WM_MOUSEMOVE and WM_LBUTTONUP (client coordinates in lParam).
    void OnLButtonDown(HWND hWnd, LPARAM lParam);
    void OnMouseMove(HWND hWnd, WPARAM wParam, LPARAM lParam);
    void OnLButtonUp(HWND hWnd);
    // Passes those three messages on to the methods above; the window's default handling still follows.
    void Route(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

    RECT m_rcDragWindow{};
    POINT m_ptDragLast{};
};
