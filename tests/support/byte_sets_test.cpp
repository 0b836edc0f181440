// Texts with the bytes of a set removed or replaced.
#include "support/byte_sets.h"

#include <gtest/gtest.h>

#include <string>

namespace js {
namespace {

TEST(ByteSets, StripAndReplace) {
  CharSet set = MakeCharSet(" \"<>|");
  EXPECT_EQ(StripChars("a <b> \"c\"", set), "abc");
  EXPECT_EQ(ReplaceChars("a|b>c", set, '*'), "a*b*c");
  // Bytes above 127 are members like any other.
  EXPECT_EQ(StripChars("\x80x\xff", MakeCharSet("\xff")), "\x80x");
}

}  // namespace
}  // namespace js
