// The text key: the same text under other kludges, SEEN-BY, PATH, origin,
// tearline, blanks, line ends, case or character set gives the same key; a
// reply quoting it, or another text, does not.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "rules/text_fingerprint.h"
#include "support/charset.h"
#include "testing/charset_text.h"

namespace js {
namespace {

const CharsetCodec& Codec(Charset set) {
  static const CharsetCodec utf8 = *CharsetCodec::Load(Charset::kUtf8);
  static const CharsetCodec cp866 = *CharsetCodec::Load(Charset::kCp866);
  return set == Charset::kUtf8 ? utf8 : cp866;
}

std::optional<uint64_t> Key(const std::string& body, Charset set = Charset::kUtf8) {
  return TextFingerprint(body, Codec(set));
}

const std::string kOriginal =
    "AREA:RU.SPAM\r\x01MSGID: 2:5020/1234.5 5f3a0001\r\x01PID: GED+LNX 1.1.5\r"
    "Buy cheap widgets now!\rCall  2:5020/1234.5 today.\r\r"
    "--- GoldED+/LNX 1.1.5\r * Origin: Widgets (2:5020/1234.5)\r"
    "SEEN-BY: 5020/1 2 3\r\x01PATH: 5020/1234 1\r";

TEST(TextFingerprint, SameTextUnderWhatTossersAndEditorsChange) {
  const std::optional<uint64_t> original = Key(kOriginal);
  ASSERT_TRUE(original.has_value());
  const struct {
    const char* change;
    std::string body;
  } cases[] = {
      {"other area, kludges, tearline, origin, SEEN-BY and PATH",
       "AREA:SU.GENERAL\r\x01MSGID: 2:5020/99 00000002\r\x01"
       "CHRS: CP866 2\r"
       "Buy cheap widgets now!\rCall  2:5020/1234.5 today.\r"
       "---\r * Origin: Elsewhere (2:5020/99)\rSEEN-BY: 5020/99\rSEEN-BY: 5030/1\r"
       "\x01PATH: 5020/99\r\x01PATH: 5030/1\r"},
      {"no control lines at all", "Buy cheap widgets now!\rCall  2:5020/1234.5 today.\r"},
      {"blank runs, tabs, line ends and blank lines",
       "\r\n  Buy   cheap\twidgets\r\nnow!  \n\n\nCall 2:5020/1234.5\rtoday.   \r\r\r"},
      {"case", "BUY CHEAP WIDGETS NOW!\rcall 2:5020/1234.5 TODAY.\r"},
      {"lines wrapped elsewhere", "Buy cheap widgets\rnow! Call 2:5020/1234.5 today.\r"},
  };
  for (const auto& c : cases) EXPECT_EQ(Key(c.body), original) << c.change;
}

TEST(TextFingerprint, SameTextInAnotherCharacterSetAndCase) {
  const std::string utf8 = "Купите слона!\rДёшево.\r";
  const std::optional<std::string> cp866 =
      testing::InCharset(Charset::kCp866, "КУПИТЕ СЛОНА!\rДЁШЕВО.\r");
  ASSERT_TRUE(cp866.has_value());
  EXPECT_EQ(Key(*cp866, Charset::kCp866), Key(utf8));
  EXPECT_NE(Key("Купите слона!\rДешево.\r"), Key(utf8));  // е and ё stay apart
}

TEST(TextFingerprint, AnotherTextOrAReplyQuotingItDiffers) {
  const std::optional<uint64_t> original = Key(kOriginal);
  const std::string reply =
      "AREA:RU.SPAM\r\x01MSGID: 2:5020/7 00000003\r\x01REPLY: 2:5020/1234.5 5f3a0001\r"
      "Hello All!\r\r WS> Buy cheap widgets now!\r WS> Call  2:5020/1234.5 today.\r\r"
      "Not again.\r--- \r * Origin: A reader (2:5020/7)\r";
  EXPECT_NE(Key(reply), original);
  EXPECT_EQ(Key(reply), Key("Hello All!\rNot again.\r"));  // the quote is not counted
  EXPECT_NE(Key("Buy cheap widgets now!\rCall 2:5020/1234.6 today.\r"), original);
  // Nothing of the writer's own: no key, so such messages never match.
  for (const std::string body :
       {"", "\r\r", "AREA:X\r\x01MSGID: 1:2/3 4\r--- \r * Origin: x (1:2/3)\rSEEN-BY: 2/3\r",
        "> Buy cheap widgets now!\rWS> Call today.\r"}) {
    EXPECT_EQ(Key(body), std::nullopt) << body;
  }
}

TEST(TextFingerprint, QuotedLineForms) {
  const struct {
    std::u32string line;
    bool quoted;
  } cases[] = {
      {U"> text", true},
      {U" XY> text", true},
      {U"AB>> text", true},
      {U"  ВП> текст", true},
      {U"ABCD> four initials", true},
      {U"ABCDE> five", false},
      {U"a > b", false},
      {U"<b>bold</b>", false},
      {U"Price: 5 > 4", false},
      {U"no quote here", false},
      {U"", false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(IsQuotedLine(cases[i].line), cases[i].quoted) << "case " << i;
  }
}

}  // namespace
}  // namespace js
