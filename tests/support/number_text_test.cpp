// Numbers as texts: widths, overflow, grouping; texts as numbers.
#include "support/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace js {
namespace {

TEST(NumberTexts, AlignPadAndOverflow) {
  EXPECT_EQ(NumberText(0), "0");
  // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an int.
  EXPECT_EQ(NumberText(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(RightAlignNumber(5, 2), " 5");
  // A number wider than its field gives '?' and its last width-1 characters, so the column width
  // holds.
  EXPECT_EQ(RightAlignNumber(1997, 2), "?7");
  EXPECT_EQ(RightAlignNumber(1997, 3), "?97");
  EXPECT_EQ(RightAlignNumber(-12, 5), "  -12");
  EXPECT_EQ(ZeroPadNumber(0, 2), "00");
  EXPECT_EQ(ZeroPadNumber(7, 2), "07");
  EXPECT_EQ(ZeroPadNumber(123, 2), "?3");
  EXPECT_EQ(ZeroPadNumber(42, 8), "00000042");
}

TEST(NumberTexts, GroupedNumber) {
  EXPECT_EQ(GroupedNumber(999, 3), "999");
  // The dots count toward the width: 1.000 takes 5 places, which leaves 8 of the 13 blank.
  EXPECT_EQ(GroupedNumber(1000, 13), std::string(8, ' ') + "1.000");
  EXPECT_EQ(GroupedNumber(100000, 7), "100.000");
  EXPECT_EQ(GroupedNumber(1000000, 9), "1.000.000");
  EXPECT_EQ(GroupedNumber(2147483647, 14), " 2.147.483.647");
  EXPECT_EQ(GroupedNumber(1234567, 5), "?.567");  // overflow keeps the tail
}

TEST(TextToNumber, LeadingRunOfDigitsAndMinus) {
  struct Case {
    const char* text;
    int32_t want;
  } cases[] = {
      {"125", 125},
      {"-3", -3},
      {"40K", 40},
      {"007", 7},
      {"", 0},
      {"-", 0},
      {" 5", 0},
      {"+5", 0},
      {"12-3", 0},
      {"--3", 0},
      {"abc", 0},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", 0},
      {"12345678901", 0},
      {"99999999999999999999", 0},
  };
  // Digits and minus signs are taken as one run and converted whole: 40K stops at K and gives 40,
  // but 12-3 is a malformed run and gives 0, as does a value outside 32 bits.
  for (const Case& c : cases) EXPECT_EQ(TextToNumber(c.text), c.want) << '"' << c.text << '"';
}

}  // namespace
}  // namespace js
