/*
 * Checks parseInteger through two parameterized suites, one of texts with the value each must
 * give, one of texts that must throw an Error with the exact message.
 */
#include "core/base/IntegerConversion.h"
#include "core/base/Messages.h"

#include <gtest/gtest.h>

using namespace vellomar;

struct IntCase
{
    const char *text;
    int value;
};

class ParseIntegerAccepts : public testing::TestWithParam<IntCase>
{
};

TEST_P(ParseIntegerAccepts, GivesTheValue)
{
    EXPECT_EQ(parseInteger(GetParam().text), GetParam().value);
}

// Spaces may lead, a sign comes before the prefix, and $, x or 0x in either case means
// hexadecimal: $1F is 1 * 16 + 15 = 31. Fullwidth forms read as their ASCII ones. The lowest value
// is written as a subtraction because 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P(Cases, ParseIntegerAccepts,
                         testing::Values(IntCase{"10", 10}, IntCase{"  12", 12}, IntCase{"+7", 7}, IntCase{"-5", -5},
                                         IntCase{"007", 7}, IntCase{"$1F", 31}, IntCase{"x1f", 31}, IntCase{"X10", 16},
                                         IntCase{"0x10", 16}, IntCase{"0X1a", 26}, IntCase{"-$10", -16},
                                         IntCase{" -0x10", -16}, IntCase{"2147483647", 2147483647},
                                         IntCase{"-2147483648", -2147483647 - 1}, IntCase{"$7FFFFFFF", 2147483647},
                                         IntCase{"0", 0}, IntCase{"\uFF11\uFF10", 10}, IntCase{" \uFF0D\uFF15", -5},
                                         IntCase{"\uFF04\uFF11\uFF26", 31}));

class ParseIntegerRefuses : public testing::TestWithParam<const char *>
{
};

TEST_P(ParseIntegerRefuses, WithTheMessage)
{
    const std::string text = GetParam();
    try {
        parseInteger(text);
        FAIL() << "accepted " << text;
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), "'" + text + "' is not a valid integer value");
    }
}

// Only leading spaces are passed over, not a tab or a space at the end. A sign or prefix needs a
// digit after it, and $80000000 is refused as too large, not wrapped to a negative value.
INSTANTIATE_TEST_SUITE_P(Cases, ParseIntegerRefuses,
                         testing::Values("", "abc", "12 ", "\t12", "1 2", "+", "-", "$", "0x", "x", "1.5", "１２ａ",
                                         "2147483648", "-2147483649", "$80000000", "99999999999999999999", "0x1G",
                                         "--1"));
