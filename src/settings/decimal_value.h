#pragma once

#include <cstdint>
#include <string_view>

// Decimal value of a text as the C runtime reads it: leading blanks skipped, an optional sign, digits up to
// the first other character; no digits give 0, and a value out of range is held at the nearest limit.
std::int32_t DecimalValue(std::string_view text);
