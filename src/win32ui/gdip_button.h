#pragma once

#include "win32ui/png_resource.h"
#include "win32ui/ui_font.h"
#include "window/window_layout.h"

#include <windows.h>

#include <string>

// A picture button: an owner-drawn button of a dialog showing a PNG over its parent's background, with a
// pressed, a hot (mouse over it) and a disabled look, and a centred caption.
class CGdipButton {
public:
    CGdipButton() = default;
    ~CGdipButton();
    CGdipButton(const CGdipButton&) = delete;
    CGdipButton& operator=(const CGdipButton&) = delete;

    // Takes over the dialog's control `hWnd`.
    void Attach(HWND hWnd);
    HWND Handle() const { return m_hWnd; }

    void SetCaption(const std::string& caption);
    void SetCaptionFont(const std::string& face, int height, int weight);
    void SetCaptionColor(window::Rgb colour) { m_crCaption = colour; }
    void LoadStdImage(window::PictureId id);
    void LoadAltImage(window::PictureId id);
    // The parent's background picture and where the button lies on it (in the picture's own pixels): what
    // shows through the button picture's transparent parts.
    void SetBackground(Gdiplus::Bitmap* background, const window::Rect& onBackground);
    // Disabled look (0 or 1) and alternate state (0 or 2); redraws.
    void SetLookState(int disabled, int alternate);
    // The parent's WM_DRAWITEM for this button.
    void DrawItem(const DRAWITEMSTRUCT& item);
    // Throws away the finished pictures (the button's size changed).
    void ForgetPictures();

private:
    enum Look { Normal, Pressed, Hot, Disabled, Alt, AltPressed, AltHot, LookCount };
    static LRESULT CALLBACK SubclassProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR self);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void BuildPictures(int width, int height);
    HBITMAP BuildPicture(Gdiplus::Bitmap* picture, int width, int height, int shift,
                         const Gdiplus::ColorMatrix* matrix) const;

    HWND m_hWnd = nullptr;
    std::wstring m_caption;
    CUiFont m_font;
    window::Rgb m_crCaption{window::colour::kText};
    CGdiPlusBitmapResource m_std;
    CGdiPlusBitmapResource m_alt;
    bool m_bHasAlt = false;
    Gdiplus::Bitmap* m_pBackground = nullptr;
    window::Rect m_onBackground{};
    HBITMAP m_pictures[LookCount]{};
    bool m_bBuilt = false;
    int m_nDisabled = 0;
    int m_nAlternate = 0;
    // The lit button's own look for the pointer, beside the system's leave report.
    static constexpr UINT_PTR kHotCheckTimer = 1;
    static constexpr UINT kHotCheckMs = 200;
    void LeaveHot();
    bool m_bHot = false;
    bool m_bTracking = false;
};
