#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

// Every benchmark answers --help with its usage and refuses what it does not understand, instead of dying on
// an exception or measuring something else than was asked.

inline bool HelpAsked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    }
    return false;
}

// The usage on stdout for --help (exit code 0), else on stderr as the answer to bad arguments (exit code 2).
inline int Usage(const char* usage, bool asked) {
    std::fputs(usage, asked ? stdout : stderr);
    return asked ? 0 : 2;
}

// A whole decimal number, nothing else; none when the text is not one.
inline std::optional<std::uint64_t> DecimalArgument(const char* text) {
    if (text == nullptr || *text < '0' || *text > '9')
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || value > (UINT64_MAX - static_cast<std::uint64_t>(*p - '0')) / 10)
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    return value;
}
