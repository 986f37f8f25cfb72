/*
 * Maps a Windows language identifier to the code of a language file. The identifier is split into
 * a primary language, which selects the case, and a sublanguage, which decides whether that
 * variant has a code of its own or falls back to "en".
 */
#include "settings/language.h"

#include "platform/system_language.h"

namespace {

// The low 10 bits are the primary language and the 6 above them the sublanguage: 0x0804 splits
// into 4 and 2.
constexpr std::uint16_t Primary(std::uint16_t id) {
    return id & 0x3FF;
}
constexpr std::uint16_t Sub(std::uint16_t id) {
    return id >> 10;
}

bool SubIn(std::uint16_t id, std::uint16_t first, std::uint16_t last) {
    return Sub(id) >= first && Sub(id) <= last;
}

} // namespace

std::string LanguageCodeForLangId(std::uint16_t id) {
    switch (Primary(id)) {
    case 0x01:
        // Both bounds belong to the range, so 0x0401 to 0x4001 give "ar".
        return SubIn(id, 1, 16) ? "ar" : "en";
    case 0x04:
        if (id == 0x0804)
            return "cn";
        // These four identifiers share one code; other values with this primary language get
        // English.
        return (id == 0x0404 || id == 0x0C04 || id == 0x1004 || id == 0x1404) ? "TW" : "en";
    case 0x05:
        return id == 0x0405 ? "cs" : "en";
    case 0x06:
        return id == 0x0406 ? "da" : "en";
    case 0x07:
        return SubIn(id, 1, 5) ? "de" : "en";
    case 0x08:
        return id == 0x0408 ? "el" : "en";
    case 0x0A:
        return SubIn(id, 1, 20) ? "es" : "en";
    case 0x0B:
        // Some codes are in upper case, so code that compares them must not assume lower case.
        return id == 0x040B ? "FI" : "en";
    case 0x0C:
        return SubIn(id, 1, 6) ? "fr" : "en";
    case 0x0E:
        return id == 0x040E ? "hu" : "en";
    case 0x10:
        return SubIn(id, 1, 2) ? "it" : "en";
    case 0x11:
        return id == 0x0411 ? "ja" : "en";
    case 0x12:
        return id == 0x0412 ? "ko" : "en";
    case 0x13:
        return SubIn(id, 1, 2) ? "nl" : "en";
    case 0x15:
        return id == 0x0415 ? "pl" : "en";
    case 0x16:
        return SubIn(id, 1, 2) ? "pt" : "en";
    case 0x18:
        return id == 0x0418 ? "RO" : "en";
    case 0x19:
        return id == 0x0419 ? "ru" : "en";
    case 0x1A:
        // Starts at 2: 0x081A and 0x0C1A give "sr", but 0x041A gives "en".
        return SubIn(id, 2, 3) ? "sr" : "en";
    case 0x1D:
        return SubIn(id, 1, 2) ? "sv" : "en";
    case 0x1F:
        return id == 0x041F ? "tr" : "en";
    case 0x29:
        return id == 0x0429 ? "fa" : "en";
    default:
        return "en";
    }
}

std::string GetSystemLanguageCode() {
    return LanguageCodeForLangId(platform::SystemDefaultLangId());
}
