/*
 * Fills a dialog's ground and sets up its static texts to be drawn over it. Both functions ask for
 * the high-contrast state on each call and keep nothing between calls.
 */
#include "win32ui/paint_background.h"

#include "win32ui/high_contrast.h"

void PaintBackground(HWND hWnd, HDC dc, HBITMAP picture) {
    RECT client;
    GetClientRect(hWnd, &client);
    if (HighContrastOn()) {
        FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
        return;
    }
    if (!picture) {
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        return;
    }
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, picture);
    BitBlt(dc, 0, 0, client.right, client.bottom, source, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a DC, so the picture is released for
    // its owner.
    SelectObject(source, old);
    DeleteDC(source);
}

bool TransparentText(HWND control, HDC dc, std::initializer_list<int> ids, window::Rgb colour,
                     LRESULT& result) {
    const int id = GetDlgCtrlID(control);
    for (int wanted : ids) {
        if (id != wanted)
            continue;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc,
                     HighContrastOn() ? GetSysColor(COLOR_WINDOWTEXT) : RGB(colour.r, colour.g, colour.b));
        // A stock object, so nobody has to delete it.
        result = reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH));
        return true;
    }
    return false;
}
