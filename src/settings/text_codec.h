#pragma once

#include <string>
#include <string_view>

// Conversions between the system's narrow code page (UTF-8 on Linux) and UTF-16, as the Windows code-page
// functions make them: an invalid byte or a lone surrogate becomes the replacement character U+FFFD.

std::u16string NarrowToWide(std::string_view text);
std::string WideToNarrow(std::u16string_view text);
