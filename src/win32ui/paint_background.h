#pragma once

#include <windows.h>

#include "window/window_layout.h"

#include <initializer_list>

// The dialogs' background: their picture, already at the client area's size, copied from the top-left corner;
// the system's window colour in a high-contrast theme.
void PaintBackground(HWND hWnd, HDC dc, HBITMAP picture);

// WM_CTLCOLORSTATIC for texts drawn straight onto the background: for the controls `ids`, transparent text
// in `colour` (the system's text colour in a high-contrast theme) over a hollow brush (result set, true);
// false for any other control (default colours).
bool TransparentText(HWND control, HDC dc, std::initializer_list<int> ids, window::Rgb colour,
                     LRESULT& result);
