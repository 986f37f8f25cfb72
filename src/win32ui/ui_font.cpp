/*
 * Builds a GDI font from a cell height, weight and UTF-8 face name; the caller owns the handle.
 */
#include "win32ui/ui_font.h"

#include "platform/wide_text_win32.h"

#include <cwchar>

HFONT CreateUiFont(int height, int weight, const std::string& face) {
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = CLEARTYPE_NATURAL_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
    const std::wstring wide = platform::Widen(face);
    // The zeroed struct keeps its terminator, since at most 31 characters are copied.
    std::wcsncpy(font.lfFaceName, wide.c_str(), LF_FACESIZE - 1);
    return CreateFontIndirectW(&font);
}
