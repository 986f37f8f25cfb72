#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Windows-style language identifier: primary language in the low 10 bits, sublanguage above.
using LangId = std::uint16_t;

inline constexpr LangId kLangIdEnglishUS = 0x0409;

// Linux: the user's default language, from the POSIX locale (LC_ALL, LC_MESSAGES, LANG in that order).
// Windows: the system's default language (GetSystemDefaultLangID).
LangId SystemDefaultLangId();

// Linux: maps a POSIX locale name such as "de_DE.UTF-8", "sr_RS@latin" or "pt" to a LangId.
// "C", "POSIX" and languages without an identifier give English (United States).
LangId LangIdFromLocaleName(std::string_view locale);

} // namespace platform
