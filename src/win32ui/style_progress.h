#pragma once

#include <windows.h>

// The styled progress bar: a window class of its own ("StyleProgress", registered by Register) that keeps its
// range and position and answers the common progress messages (PBM_SETRANGE32, PBM_SETPOS, PBM_GETPOS,
// PBM_GETRANGE, PBM_SETSTEP), so that anyone, a test in another process too, can read it. This object is the
// window's handle for the dialog.
class StyleProgress {
public:
    static constexpr wchar_t kClassName[] = L"StyleProgress";
    // Registers the class for this module; before any dialog that holds one is made.
    static void Register();

    void Attach(HWND hWnd) { m_hWnd = hWnd; }
    HWND Handle() const { return m_hWnd; }
    void SetRange(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    // Clamped into the range; redraws.
    void SetPos(int pos);
    int GetPos() const;
    void SetStep(int step);

private:
    HWND m_hWnd = nullptr;
};
