#pragma once

#include <cstdint>
#include <string>

// Two-character code of the language files for a Windows language identifier ("en" for every other value).
std::string LanguageCodeForLangId(std::uint16_t langId);

// The code for the system's default language.
std::string GetSystemLanguageCode();
