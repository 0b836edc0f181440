// UnicodeUpper against the C library's own Unicode tables, and the UTF-8
// decoder on valid and broken sequences.
#include "support/unicode_case.h"

#include <locale.h>
#include <wctype.h>

#include <gtest/gtest.h>

#include <string>

namespace js {
namespace {

// Every code point: the C library's towupper (C.UTF-8) where towlower
// takes it back and the UTF-8 length stays, else the character itself.
TEST(UnicodeUpper, IsTheReversibleUpperCaseOfTheCLibrary) {
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  ASSERT_NE(utf8, static_cast<locale_t>(nullptr)) << "the C.UTF-8 locale of libc-bin is missing";
  size_t pairs = 0;
  for (char32_t c = 0; c < 0x110000; ++c) {
    const auto up = static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), utf8));
    const bool reversible = up != c && static_cast<char32_t>(towlower_l(up, utf8)) == c &&
                            Utf8Length(up) == Utf8Length(c);
    ASSERT_EQ(UnicodeUpper(c), reversible ? up : c) << std::hex << "U+" << static_cast<unsigned>(c);
    if (reversible) ++pairs;
  }
  freelocale(utf8);
  EXPECT_GT(pairs, 1000u);  // Latin, Greek, Cyrillic, Armenian, Georgian ... all there
  // Letters that must keep their own form, or two letters would be one.
  for (char32_t c : {U'ı', U'ſ', U'ς', U'µ', U'ß', U'İ'}) EXPECT_EQ(UnicodeUpper(c), c);
  EXPECT_EQ(UnicodeUpper(kNotACharacter + 0xD0), kNotACharacter + 0xD0);
}

TEST(Utf8, DecodesWholeSequencesAndRejectsBrokenOnes) {
  struct Case {
    std::string bytes;
    char32_t want;
    size_t used;
  } cases[] = {
      {"A", U'A', 1},
      {"\xC3\xA9", U'é', 2},
      {"\xD0\x81", U'Ё', 2},
      {"\xE2\x80\x94", U'—', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4},
      {"\x80", kNotACharacter + 0x80, 1},          // stray continuation
      {"\xC0\x80", kNotACharacter + 0xC0, 1},      // overlong
      {"\xC1\xBF", kNotACharacter + 0xC1, 1},
      {"\xE0\x80\x80", kNotACharacter + 0xE0, 1},  // overlong
      {"\xED\xA0\x80", kNotACharacter + 0xED, 1},  // surrogate
      {"\xF4\x90\x80\x80", kNotACharacter + 0xF4, 1},  // beyond U+10FFFF
      {"\xF5\x80\x80\x80", kNotACharacter + 0xF5, 1},
      {"\xD0", kNotACharacter + 0xD0, 1},          // cut short
      {"\xE2\x80", kNotACharacter + 0xE2, 1},
      {"\xD0" "A", kNotACharacter + 0xD0, 1},
      {"\xFF", kNotACharacter + 0xFF, 1},
  };
  for (const Case& c : cases) {
    size_t used = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(c.bytes.data());
    EXPECT_EQ(DecodeUtf8(p, c.bytes.size(), &used), c.want) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(used, c.used) << ::testing::PrintToString(c.bytes);
    if (c.want < kNotACharacter) {
      std::string back;
      AppendUtf8(c.want, &back);
      EXPECT_EQ(back, c.bytes);
    }
  }
  std::string raw;
  AppendUtf8(kNotACharacter + 0xD0, &raw);
  EXPECT_EQ(raw, "\xD0");  // a broken byte is given back as it was
}

}  // namespace
}  // namespace js
