#pragma once

#include <cstddef>
#include <string>

// Texts of the service arrive as UTF-8 and are held in UTF-16 buffers of this many units, terminator
// included; longer texts are cut at a whole character.
inline constexpr std::size_t kServiceTextUnits = 256;

std::u16string Utf8ToWide(const char* text);

// A service text in the user interface's narrow encoding; null gives the empty text.
std::string ServiceTextToNarrow(const char* text);
