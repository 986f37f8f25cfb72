#pragma once

#include <string>
#include <string_view>

namespace platform {

// Names of files, sections, keys, devices and headers are compared by ASCII case only. The C library's
// folding follows the locale the application sets: under a Turkish one "I" and "i" are no pair, and fixed
// names such as DOWNLOAD.INI would no longer be found.

constexpr char AsciiToLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char AsciiToUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string AsciiLower(std::string text) {
    for (char& c : text)
        c = AsciiToLower(c);
    return text;
}

inline std::string AsciiUpper(std::string text) {
    for (char& c : text)
        c = AsciiToUpper(c);
    return text;
}

constexpr bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiToLower(a[i]) != AsciiToLower(b[i]))
            return false;
    }
    return true;
}

} // namespace platform
