#pragma once

#include <windows.h>

#include <string>

// The window's status box: a read-only edit box whose text can be selected and copied, with the mouse or
// from the keyboard (Tab reaches it and selects its text, Ctrl+A, Ctrl+C), and which a screen reader reads as
// the text it is. It stays enabled: Windows draws a disabled edit box's text grey whatever colour its parent
// asks for.
class CStatusBox {
public:
    ~CStatusBox();
    void Attach(HWND hWnd);
    HWND Handle() const { return m_hWnd; }
    // UTF-8; line feeds become the edit box's line breaks.
    void SetText(const std::string& text);

private:
    static LRESULT CALLBACK SubclassProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR self);
    HWND m_hWnd = nullptr;
};

// `text` (UTF-8) as a control shows it: line feeds as carriage return and line feed.
std::wstring ControlText(const std::string& text);
