// The character sets: their names, and tables that must equal what the C
// library's iconv and towupper say, letter for letter.
#include "support/charset.h"

#include <locale.h>
#include <wctype.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/unicode_case.h"
#include "testing/charset_text.h"

namespace js {
namespace {

using testing::Iconv;
using testing::IconvName;
using testing::InCharset;

std::vector<Charset> AllSets() {
  std::vector<Charset> sets;
  for (size_t i = 0; i < kCharsetCount; ++i) sets.push_back(static_cast<Charset>(i));
  return sets;
}

TEST(CharsetNames, KludgeIdentifiersInAnyCase) {
  const std::map<std::string, Charset> known = {
      {"CP437", Charset::kCp437},    {"ibmpc", Charset::kCp437},   {"CP866", Charset::kCp866},
      {"+7_FIDO", Charset::kCp866},  {"alt", Charset::kCp866},     {"Koi8-R", Charset::kKoi8R},
      {"KOI8-U", Charset::kKoi8U},   {"CP1251", Charset::kCp1251}, {"windows-1251", Charset::kCp1251},
      {"LATIN-1", Charset::kLatin1}, {"iso-8859-1", Charset::kLatin1}, {"LATIN-2", Charset::kLatin2},
      {"LATIN-9", Charset::kLatin9}, {"ISO-8859-5", Charset::kIso88595}, {"CP850", Charset::kCp850},
      {"MAC", Charset::kMac},        {"utf-8", Charset::kUtf8},    {"UTF8", Charset::kUtf8},
  };
  for (const auto& [name, set] : known) EXPECT_EQ(CharsetByName(name), set) << name;
  for (const char* unknown : {"", "KOI9", "CP86", "CP8666", "ASCII", "LATIN-1 2", "UTF-16"}) {
    EXPECT_EQ(CharsetByName(unknown), std::nullopt) << unknown;
  }
  for (Charset set : AllSets()) EXPECT_EQ(CharsetByName(CharsetName(set)), set);
  EXPECT_EQ(CharsetByCodepage("866"), Charset::kCp866);
  EXPECT_EQ(CharsetByCodepage("1251"), Charset::kCp1251);
  for (const char* bad : {"", "86 6", "866a", "999", "-866", "0000866"}) {
    EXPECT_EQ(CharsetByCodepage(bad), std::nullopt) << bad;
  }
}

// Every byte of every 8-bit set: its character is what iconv makes of it,
// and its upper-case byte is iconv's byte for towupper of that character
// (where towlower takes it back), or the byte itself when the set has no
// such letter.
TEST(CharsetTables, EveryByteAsIconvAndTowupperSay) {
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  ASSERT_NE(utf8, static_cast<locale_t>(nullptr));
  for (Charset set : AllSets()) {
    if (set == Charset::kUtf8) continue;
    SCOPED_TRACE(std::string(CharsetName(set)));
    std::optional<CharsetCodec> codec = CharsetCodec::Load(set);
    ASSERT_TRUE(codec.has_value()) << "iconv (libc6's gconv modules) cannot convert it";
    size_t letters = 0;
    for (unsigned b = 0; b < 256; ++b) {
      const auto byte = static_cast<uint8_t>(b);
      const std::optional<std::string> u8 = Iconv("UTF-8", IconvName(set), std::string(1, char(b)));
      if (!u8) {
        EXPECT_EQ(codec->CharOf(byte), kNotACharacter + b) << b;
        EXPECT_EQ(codec->UpperByte(byte), byte) << b;
        continue;
      }
      size_t used = 0;
      const char32_t c = DecodeUtf8(reinterpret_cast<const uint8_t*>(u8->data()), u8->size(), &used);
      ASSERT_EQ(codec->CharOf(byte), c) << b;
      const auto up = static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), utf8));
      uint8_t want = byte;
      if (up != c && static_cast<char32_t>(towlower_l(up, utf8)) == c) {
        std::string up8;
        AppendUtf8(up, &up8);
        if (std::optional<std::string> in_set = Iconv(IconvName(set), "UTF-8", up8)) {
          want = static_cast<uint8_t>((*in_set)[0]);
        }
      }
      EXPECT_EQ(codec->UpperByte(byte), want) << b;
      if (iswalpha_l(static_cast<wint_t>(c), utf8)) ++letters;
    }
    EXPECT_GT(letters, 52u);  // more than A-Z and a-z
  }
  freelocale(utf8);
}

// Real letters of each set, lower and upper case, written by iconv: the
// set folds each lower-case letter onto its own capital, every letter
// reads and writes back to its own bytes, and no two different letters
// fold together.
TEST(CharsetTables, LettersFoldOntoTheirOwnCapitalsAndRoundTrip) {
  struct Alphabet {
    const char *lower, *upper;
  } alphabets[] = {
      {"абвгдеёжзийклмнопрстуфхцчшщъыьэюя", "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"},
      {"іїєґў", "ІЇЄҐЎ"},
      {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþ", "ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞ"},
      {"ąćęłńśźżčďěňřšťůžőű", "ĄĆĘŁŃŚŹŻČĎĚŇŘŠŤŮŽŐŰ"},
      {"ÿœ", "ŸŒ"},
  };
  for (Charset set : AllSets()) {
    SCOPED_TRACE(std::string(CharsetName(set)));
    const CharsetCodec codec = *CharsetCodec::Load(set);
    size_t pairs = 0;
    std::map<char32_t, std::string> capital_of;  // folded character -> the letter
    for (const Alphabet& a : alphabets) {
      // Letter by letter: each set writes a different part of them.
      std::u32string lower32, upper32;
      for (const char* s : {a.lower, a.upper}) {
        size_t used = 0;
        std::u32string& out = s == a.lower ? lower32 : upper32;
        for (std::string_view v(s); !v.empty(); v.remove_prefix(used)) {
          out.push_back(DecodeUtf8(reinterpret_cast<const uint8_t*>(v.data()), v.size(), &used));
        }
      }
      for (size_t i = 0; i < lower32.size(); ++i) {
        std::string l8, u8;
        AppendUtf8(lower32[i], &l8);
        AppendUtf8(upper32[i], &u8);
        const std::optional<std::string> lower = InCharset(set, l8), upper = InCharset(set, u8);
        if (!lower || !upper) continue;  // the set lacks one of the two
        ++pairs;
        EXPECT_EQ(codec.UpperCase(*lower), *upper) << l8;
        EXPECT_EQ(codec.UpperCase(*upper), *upper) << u8;
        EXPECT_EQ(codec.Folded(*lower), codec.Folded(*upper)) << l8;
        EXPECT_EQ(codec.Encode(codec.Decode(*lower)), *lower) << l8;
        EXPECT_EQ(codec.Encode(codec.Decode(*upper)), *upper) << u8;
        const std::u32string folded = codec.Folded(*upper);
        ASSERT_EQ(folded.size(), 1u) << u8;
        auto [it, fresh] = capital_of.emplace(folded[0], u8);
        EXPECT_TRUE(fresh) << u8 << " folds like " << it->second;
      }
    }
    EXPECT_GE(pairs, 26u);
  }
}

// Whole texts as the issue saw them go wrong through the DOS table.
TEST(CharsetTables, DifferentLettersNeverCompareEqual) {
  struct Case {
    const char *a, *b;
    bool same;
  } cases[] = {
      {"КОТ", "ВОТ", false}, {"КОТ", "кот", true},   {"Ё", "ё", true},   {"Ё", "Е", false},
      {"ёлка", "ЕЛКА", false}, {"купите диплом", "КУПИТЕ ДИПЛОМ", true},
      {"Jürgen Müller", "JÜRGEN MÜLLER", true}, {"Müller", "MULLER", false},
      {"straße", "STRASSE", false}, {"straße", "STRAßE", true}, {"café", "CAFE", false},
  };
  for (Charset set : AllSets()) {
    const CharsetCodec codec = *CharsetCodec::Load(set);
    for (const Case& c : cases) {
      const std::optional<std::string> a = InCharset(set, c.a), b = InCharset(set, c.b);
      if (!a || !b) continue;
      EXPECT_EQ(codec.Folded(*a) == codec.Folded(*b), c.same)
          << CharsetName(set) << ": " << c.a << " / " << c.b;
    }
  }
}

TEST(CharsetCodec, Utf8FoldsWholeLettersAndKeepsBrokenBytes) {
  const CharsetCodec utf8 = *CharsetCodec::Load(Charset::kUtf8);
  EXPECT_EQ(utf8.UpperCase("ёлка, straße, ÿ \xD0 \x80"), "ЁЛКА, STRAßE, Ÿ \xD0 \x80");
  EXPECT_EQ(utf8.Folded("\xD1\x91"), std::u32string(1, U'Ё'));  // D1 91 -> D0 81, both bytes
  EXPECT_EQ(utf8.Decode("a\xFF"), (std::u32string{U'a', kNotACharacter + 0xFF}));
  EXPECT_EQ(utf8.Encode(U"КОТ"), "КОТ");
  EXPECT_TRUE(utf8.CanWrite(U'😀'));
  const CharsetCodec cp866 = *CharsetCodec::Load(Charset::kCp866);
  EXPECT_EQ(cp866.Encode(U"КОТ ü"), "\x8A\x8E\x92 ?");  // CP866 has no ü
  EXPECT_FALSE(cp866.CanWrite(U'ü'));
  const CharsetCodec latin1 = *CharsetCodec::Load(Charset::kLatin1);
  EXPECT_TRUE(latin1.CanWrite(U'Ÿ'));  // as its lower case partner
  EXPECT_EQ(latin1.Encode(U"Ÿ"), "\xFF");
  EXPECT_EQ(latin1.UpperCase("\xFF"), "\xFF");  // no capital in the set: stays
}

}  // namespace
}  // namespace js
