/*
 * Checks that an integer is turned into text by the rules of a standard stream: width, fill and
 * format flags act as they do on an ostream. The cases form one table, split into plain numbers
 * and formatted ones.
 */
#include "util/StringConverter.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct ConversionCase {
    std::int32_t value;
    std::streamsize width;
    char fill;
    std::ios::fmtflags flags;
    const char* expected;
};

class StringConverterCases : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(StringConverterCases, FormatsThroughTheStream) {
    const ConversionCase& c = GetParam();
    EXPECT_EQ(StringConverter::toString(c.value, c.width, c.fill, c.flags), c.expected);
}

// The two limits are included because the magnitude of INT_MIN does not fit in a 32-bit int, so
// code that negates it first would break.
INSTANTIATE_TEST_SUITE_P(PlainDecimal, StringConverterCases,
                         ::testing::Values(ConversionCase{0, 0, ' ', {}, "0"},
                                           ConversionCase{1520, 0, ' ', {}, "1520"},
                                           ConversionCase{-1, 0, ' ', {}, "-1"},
                                           ConversionCase{INT_MAX, 0, ' ', {}, "2147483647"},
                                           ConversionCase{INT_MIN, 0, ' ', {}, "-2147483648"},
                                           // A field narrower than the number never cuts it.
                                           ConversionCase{123456, 3, '*', {}, "123456"}));

// Width counts the sign: -42 is three characters, so width 6 adds three zeros, and internal puts
// them between the sign and the digits.
INSTANTIATE_TEST_SUITE_P(
    WidthFillAndFlags, StringConverterCases,
    ::testing::Values(ConversionCase{42, 5, ' ', {}, "   42"},
                      ConversionCase{42, 5, '0', {}, "00042"},
                      ConversionCase{42, 5, '.', std::ios::left, "42..."},
                      ConversionCase{-42, 6, '0', std::ios::internal, "-00042"},
                      ConversionCase{42, 0, ' ', std::ios::hex, "2a"},
                      ConversionCase{42, 0, ' ', std::ios::oct, "52"},
                      ConversionCase{42, 0, ' ', std::ios::showpos | std::ios::dec, "+42"}));

// Width, fill and flags may all be left out.
TEST(StringConverter, DefaultsGiveThePlainNumber) {
    EXPECT_EQ(StringConverter::toString(7), "7");
    EXPECT_EQ(StringConverter::toString(-300), "-300");
}

}  // namespace
