#pragma once

#include <windows.h>

#include <string>

// A font as the windows make theirs: `height` pixels of cell height, `weight`, face `face` (UTF-8), ClearType
// natural quality, Swiss family. Null when the system cannot make it (the control keeps the system font).
HFONT CreateUiFont(int height, int weight, const std::string& face);

// Owns a font handle.
class CUiFont {
public:
    CUiFont() = default;
    ~CUiFont() { Reset(nullptr); }
    CUiFont(const CUiFont&) = delete;
    CUiFont& operator=(const CUiFont&) = delete;
    void Reset(HFONT font) {
        if (m_hFont)
            DeleteObject(m_hFont);
        m_hFont = font;
    }
    HFONT Get() const { return m_hFont; }

private:
    HFONT m_hFont = nullptr;
};
