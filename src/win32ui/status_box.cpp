#include "win32ui/status_box.h"

#include "platform/wide_text_win32.h"

#include <commctrl.h>

std::wstring ControlText(const std::string& text) {
    const std::wstring wide = platform::Widen(text);
    std::wstring shown;
    shown.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        if (wide[i] == L'\n' && (i == 0 || wide[i - 1] != L'\r'))
            shown += L'\r';
        shown += wide[i];
    }
    return shown;
}

CStatusBox::~CStatusBox() {
    if (m_hWnd)
        RemoveWindowSubclass(m_hWnd, SubclassProc, 0);
}

void CStatusBox::Attach(HWND hWnd) {
    m_hWnd = hWnd;
    SetWindowSubclass(hWnd, SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
}

void CStatusBox::SetText(const std::string& text) {
    SetWindowTextW(m_hWnd, ControlText(text).c_str());
}

LRESULT CALLBACK CStatusBox::SubclassProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR self) {
    switch (message) {
    case WM_SETFOCUS:
        // Handed back at once: the box takes no caret and no keys.
        if (wParam && IsWindow(reinterpret_cast<HWND>(wParam)))
            SetFocus(reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_CONTEXTMENU:
    case WM_MOUSEMOVE:
        return 0;
    case WM_SETCURSOR:
        SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32512))); // the arrow, not the text cursor
        return TRUE;
    case WM_NCDESTROY:
        RemoveWindowSubclass(hWnd, SubclassProc, 0);
        reinterpret_cast<CStatusBox*>(self)->m_hWnd = nullptr;
        break;
    default:
        break;
    }
    return DefSubclassProc(hWnd, message, wParam, lParam);
}
