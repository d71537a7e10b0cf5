/*
 * Checks parseInteger with one table of texts and their values, and another of texts it has to
 * refuse with an Error that quotes them. Accepted are leading spaces, then a sign, then a decimal
 * number or a hexadecimal one after $, x or 0x, within the range of int.
 */
#include "core/IntegerConversion.h"
#include "core/base/Messages.h"

#include <gtest/gtest.h>

using namespace vellomar;

struct IntCase
{
    const char16_t *text;
    int value;
};

class ParseIntegerAccepts : public testing::TestWithParam<IntCase>
{
};

TEST_P(ParseIntegerAccepts, GivesTheValue)
{
    EXPECT_EQ(parseInteger(QStringView(GetParam().text)), GetParam().value);
}

// The sign stands before the hex prefix, so -$10 is -(1 * 16 + 0) = -16. The lowest int is written
// as a difference because 2147483648 on its own does not fit in int.
INSTANTIATE_TEST_SUITE_P(Cases, ParseIntegerAccepts,
                         testing::Values(IntCase{u"10", 10}, IntCase{u"  12", 12}, IntCase{u"+7", 7},
                                         IntCase{u"-5", -5}, IntCase{u"007", 7}, IntCase{u"$1F", 31},
                                         IntCase{u"x1f", 31}, IntCase{u"X10", 16}, IntCase{u"0x10", 16},
                                         IntCase{u"0X1a", 26}, IntCase{u"-$10", -16}, IntCase{u" -0x10", -16},
                                         IntCase{u"2147483647", 2147483647}, IntCase{u"-2147483648", -2147483647 - 1},
                                         IntCase{u"$7FFFFFFF", 2147483647}, IntCase{u"0", 0}));

class ParseIntegerRefuses : public testing::TestWithParam<const char16_t *>
{
};

TEST_P(ParseIntegerRefuses, WithTheMessage)
{
    const QString text = QString::fromUtf16(GetParam());
    try {
        parseInteger(text);
        FAIL() << "accepted " << text.toStdString();
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

// One step past either limit is refused, and $80000000 is not wrapped to a negative value. Unlike
// leading spaces, a leading tab or a trailing space is refused.
INSTANTIATE_TEST_SUITE_P(Cases, ParseIntegerRefuses,
                         testing::Values(u"", u"abc", u"12 ", u"\t12", u"1 2", u"+", u"-", u"$", u"0x", u"x", u"1.5",
                                         u"１２", u"2147483648", u"-2147483649", u"$80000000", u"99999999999999999999",
                                         u"0x1G", u"--1"));
