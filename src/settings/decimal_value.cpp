/*
 * Turns leading decimal digits into a number that stops at a limit instead of overflowing; the
 * signed form is built on the unsigned one.
 */
#include "settings/decimal_value.h"

#include <limits>

std::uint64_t LeadingDigitsValue(std::string_view text, std::uint64_t limit) {
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying: with limit 2147483648 and value 214748364, a digit 8 still
        // fits, while a 9 returns the limit.
        if (digit > limit || value > (limit - digit) / 10)
            return limit;
        value = value * 10 + digit;
    }
    return value;
}

std::int32_t DecimalValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Up to one past the largest value, so that the most negative one can be read.
    constexpr std::uint64_t kLimit = std::uint64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    const auto value = static_cast<std::int64_t>(LeadingDigitsValue(text.substr(i), kLimit));
    if (negative)
        return static_cast<std::int32_t>(-value);
    // Without a minus sign 2147483648 is one too large and becomes 2147483647.
    return static_cast<std::int32_t>(value == static_cast<std::int64_t>(kLimit) ? kLimit - 1 : value);
}
