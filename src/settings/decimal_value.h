#pragma once

#include <cstdint>
#include <string_view>

// Value of the decimal digits at the start of `text`, up to the first other character; no digits give 0. The
// value is held at `limit` once it would pass it, so that no run of digits overflows and a caller that only
// asks "at least so much" can stop early.
std::uint64_t LeadingDigitsValue(std::string_view text, std::uint64_t limit);

// Decimal value of a text as the C runtime reads it: leading blanks skipped, an optional sign, digits up to
// the first other character; no digits give 0, and a value out of range is held at the nearest limit.
std::int32_t DecimalValue(std::string_view text);
