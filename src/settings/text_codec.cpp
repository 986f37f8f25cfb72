/*
 * Converts between UTF-8 and UTF-16 without ever reporting failure: malformed input turns into
 * U+FFFD and the conversion goes on. NarrowToWide decodes and checks each sequence itself, while
 * WideToNarrow joins surrogate pairs and leaves the encoding to AppendUtf8. Valid text survives a
 * round trip unchanged.
 */
#include "settings/text_codec.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Does not check cp; WideToNarrow replaces lone surrogates before calling. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::u16string NarrowToWide(std::string_view text) {
    std::u16string out;
    // Enough for any input: no sequence yields more UTF-16 units than it has bytes.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        if (b0 < 0x80) {
            out += static_cast<char16_t>(b0);
            ++i;
            continue;
        }
        // len stays 0 for a byte that cannot lead a sequence: 80 to BF, C0, C1 and F5 upwards. min
        // is the smallest code point that needs the chosen length.
        size_t len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            len = 2, cp = b0 & 0x1F, min = 0x80;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            len = 3, cp = b0 & 0x0F, min = 0x800;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            len = 4, cp = b0 & 0x07, min = 0x10000;
        }
        size_t got = 1;
        if (len != 0) {
            while (got < len && i + got < text.size() &&
                   (static_cast<unsigned char>(text[i + got]) & 0xC0) == 0x80) {
                cp = (cp << 6) | (static_cast<unsigned char>(text[i + got]) & 0x3F);
                ++got;
            }
        }
        // E0 80 80 decodes to 0, below its min of 0x800, and is refused as overlong; ED A0 80
        // would give the surrogate D800. Either one ends up as three replacement characters.
        if (len == 0 || got < len || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            // One replacement for the lead byte; the bytes after it are looked at again on their own.
            out += kReplacement;
            ++i;
            continue;
        }
        // U+1F600 leaves 0xF600 after the subtraction, which splits into D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
    return out;
}

std::string WideToNarrow(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // A high surrogate counts only with a low one right after it, which the extra ++i
        // consumes.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}
