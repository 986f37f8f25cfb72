#include "settings/decimal_value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(LeadingDigitsValue, ReadsDigitsUpToTheFirstOtherCharacterAndHoldsAtTheLimit) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* text;
        std::uint64_t limit;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"", 100, 0},
        {"x12", 100, 0}, // nothing before the first other character
        {" 12", 100, 0}, // no blanks skipped here
        {"12x3", 100, 12},
        {"007", 100, 7},
        {"100", 100, 100}, // exactly the limit
        {"101", 100, 100}, // one past it
        {"9", 10, 9},
        {"10", 10, 10},
        {"99999", 10, 10},
        {"5", 3, 3}, // a single digit above a limit below ten
        {"0", 0, 0},
        {"7", 0, 0},
        {"18446744073709551615", kMax, kMax},
        {"18446744073709551616", kMax, kMax}, // one past the type's range: no wrap-around
        {"99999999999999999999999999", kMax, kMax},
        {"1152921504606846975", kMax / 16, kMax / 16}, // a download length's bound
        {"1152921504606846976", kMax / 16, kMax / 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LeadingDigitsValue(c.text, c.limit), c.expected) << '"' << c.text << "\" limit " << c.limit;
}

TEST(DecimalValue, ReadsAsTheCRuntimeDoes) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"42", 42},
        {"  \t\n42", 42},
        {"+42", 42},
        {"-42", -42},
        {"- 42", 0}, // a sign must touch its digits
        {"+-1", 0},
        {"12px", 12},
        {"2147483647", kMax},
        {"2147483648", kMax},
        {"99999999999999999999", kMax},
        {"-2147483648", kMin},
        {"-2147483649", kMin},
        {"-99999999999999999999", kMin},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecimalValue(c.text), c.expected) << '"' << c.text << '"';
}

} // namespace
