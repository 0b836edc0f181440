// The program's upper-case table, and the plain search that folds through it.
#include "support/upper_case.h"
#include "testing/buffer_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace js {
namespace {

TEST(UpperCase, LettersAndNationalTable) {
  EXPECT_EQ(UpCaseText("abc xyz 09{"), "ABC XYZ 09{");
  struct Case {
    int from, to;
  } cases[] = {{97, 65},   {122, 90},  {96, 96},   {123, 123}, {128, 128}, {129, 154},
               {130, 69},  {132, 142}, {134, 143}, {145, 146}, {148, 153}, {152, 89},
               {155, 157}, {160, 65},  {164, 165}, {165, 165}, {166, 166}, {255, 255}};
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<unsigned char>(UpCaseChar(static_cast<char>(c.from))), c.to) << c.from;
  }
  // Every code outside a-z and 128-165 maps to itself.
  for (int c = 0; c < 256; ++c) {
    if ((c >= 'a' && c <= 'z') || (c >= 128 && c <= 165)) continue;
    EXPECT_EQ(DefaultUpperCase().Map(static_cast<unsigned char>(c)), c);
  }
}

uint16_t Find(const std::string& buffer, const std::string& pattern) {
  auto b = reinterpret_cast<const uint8_t*>(buffer.data());
  auto p = reinterpret_cast<const uint8_t*>(pattern.data());
  return testing::SearchBufferNoCase(b, buffer.size(), p, pattern.size());
}

// The reference search the KILLTEXT automaton is held against.
TEST(BufferSearch, NoCaseThroughTheTable) {
  using testing::kNotFound;
  EXPECT_EQ(Find("hello world", "world"), 6);
  EXPECT_EQ(Find("hello world", "d"), 10);  // match ending at the last byte
  EXPECT_EQ(Find("hello", "hello"), 0);
  EXPECT_EQ(Find("hello", ""), kNotFound);
  EXPECT_EQ(Find("hello", "hello!"), kNotFound);
  EXPECT_EQ(Find("aaab", "aab"), 1);
  EXPECT_EQ(Find(std::string("a\0b", 3), std::string("\0b", 2)), 1);
  EXPECT_EQ(Find("Hello World", "wORLD"), 6);
  // National letters fold through the table on both sides: 130 and 'e'.
  EXPECT_EQ(Find("caf\x82", "CAFE"), 0);
}

}  // namespace
}  // namespace js
