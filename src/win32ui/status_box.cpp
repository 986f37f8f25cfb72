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
    case WM_GETDLGCODE:
        // A multi-line edit box asks for every key; Tab, Enter and Escape stay the dialog's (next control,
        // nothing, the exit question), as in the rest of the window.
        return DefSubclassProc(hWnd, message, wParam, lParam) & ~DLGC_WANTALLKEYS;
    case WM_CHAR:
        // Ctrl+A, which a multi-line edit box does not take as "select all" on every Windows version.
        if (wParam == 1) {
            SendMessageW(hWnd, EM_SETSEL, 0, -1);
            return 0;
        }
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(hWnd, SubclassProc, 0);
        reinterpret_cast<CStatusBox*>(self)->m_hWnd = nullptr;
        break;
    default:
        break;
    }
    return DefSubclassProc(hWnd, message, wParam, lParam);
}
