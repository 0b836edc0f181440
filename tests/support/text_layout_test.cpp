// Cutting, padding, centring and repeating texts.
#include "support/text_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace js {
namespace {

TEST(Aligning, PadCentreRepeatCut) {
  EXPECT_EQ(PadLeft("ab", 4), "  ab");
  EXPECT_EQ(PadLeft("abcdef", 4), "abcdef");
  EXPECT_EQ(PadRight("ab", 4), "ab  ");
  EXPECT_EQ(PadRight("abcdef", 4), "abcdef");
  // H = (L+1)/2; column-1-H blanks in front.
  EXPECT_EQ(CentreText(std::string(61, 'x'), 40), std::string(8, ' ') + std::string(61, 'x'));
  // Here H is 2 and 3-1-2 leaves no blanks; for 61 characters at column 40, H is 31 and 8 remain.
  EXPECT_EQ(CentreText("abcd", 3), "abcd");
  EXPECT_EQ(RepeatChar('-', 21), std::string(21, '-'));
  // The count is held to at most 132, and a negative one gives an empty text.
  EXPECT_EQ(RepeatChar('-', 200).size(), 132u);
  EXPECT_EQ(RepeatChar('-', -1), "");
  EXPECT_EQ(CutWithMarker("abcde", 5), "abcde");
  // The marker uses the last place of the width, so 4 characters stay; by default it is a blank.
  EXPECT_EQ(CutWithMarker("abcdef", 5), "abcd ");
  EXPECT_EQ(CutWithMarker("abcdef", 5, '\x10'), std::string("abcd\x10"));
  EXPECT_EQ(Cut("abcdef", 3), "abc");
  EXPECT_EQ(Cut("ab", 3), "ab");
}

}  // namespace
}  // namespace js
