// The text key: the same text under other kludges, SEEN-BY, PATH, origin,
// tearline, blanks, line ends, case or character set gives the same key; a
// reply quoting it, or another text, does not.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "rules/text_fingerprint.h"
#include "support/charset.h"
#include "support/digest.h"
#include "support/unicode_case.h"
#include "testing/charset_text.h"

namespace js {
namespace {

const CharsetCodec& Codec(Charset set) {
  static const CharsetCodec utf8 = *CharsetCodec::Load(Charset::kUtf8);
  static const CharsetCodec cp866 = *CharsetCodec::Load(Charset::kCp866);
  static const CharsetCodec latin1 = *CharsetCodec::Load(Charset::kLatin1);
  return set == Charset::kUtf8 ? utf8 : set == Charset::kCp866 ? cp866 : latin1;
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
      // A packed text ends in its zero byte; the last of a packet in two.
      {"its zero byte", kOriginal + std::string(1, '\0')},
      {"the last message's two zero bytes", kOriginal + std::string(2, '\0')},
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

// The key as the rules above read, line by line through whole decoded
// lines: what the one-pass keyer must give for every body.
std::optional<uint64_t> ReferenceKey(std::string_view body, const CharsetCodec& codec) {
  const auto blank = [](char32_t c) {
    return c == U' ' || c == U'\t' || c == 0xA0;
  };
  const auto starts = [](std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
  };
  Digest64 digest(0x4a53'5458'5446'5031);
  bool pending = false, any = false, first = true;
  for (size_t start = 0; start <= body.size();) {
    size_t end = body.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view line = body.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    const bool control = line[0] == '\x01' || (first && starts(line, "AREA:")) ||
                         starts(line, "SEEN-BY:") || line == "---" || starts(line, "--- ") ||
                         starts(line, " * Origin:");
    first = false;
    if (control) continue;
    const std::u32string chars = codec.Folded(line);
    if (IsQuotedLine(chars)) continue;
    std::string utf8;
    for (char32_t c : chars) {
      if (blank(c)) {
        pending = any;
        continue;
      }
      if (pending) utf8 += ' ';
      pending = false;
      any = true;
      AppendUtf8(c, &utf8);
    }
    pending = any;
    digest.Add(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
  }
  if (!any) return std::nullopt;
  return digest.Value();
}

TEST(TextFingerprint, OnePassKeyerAgreesWithLineByLineReading) {
  // Bodies put together from the pieces that steer the key: control and
  // quoted lines, blanks of every kind, letters with and without an upper
  // case, bytes that are no UTF-8, and every kind of line end.
  const std::vector<std::string> pieces = {"AREA:RU.SPAM",
                                           "\x01MSGID: 1:2/3 4",
                                           "SEEN-BY: 1/2",
                                           "---",
                                           "--- x",
                                           "----",
                                           " * Origin: x",
                                           "> q",
                                           " XY> q",
                                           "ABCD> q",
                                           "ABCDE> q",
                                           "a < b",
                                           "<b>",
                                           " ",
                                           "\t",
                                           "\xC2\xA0",
                                           "\xA0",
                                           "\xFF",
                                           "word",
                                           "WoRd",
                                           "\xD0\xBA\xD1\x83",
                                           "\xD1\x91",
                                           "\xE2\x82",
                                           "\xC3",
                                           "\x80",
                                           "\xF0\x9F\x98\x80",
                                           "\xE4\xF6\xFC",
                                           "\xA5\xE1",
                                           "ss",
                                           "\xC4\xB1",
                                           "i",
                                           "\r",
                                           "\n",
                                           "\r\n",
                                           "\r\r"};
  std::mt19937 random(20261218);
  std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1), length(0, 24);
  for (Charset set : {Charset::kUtf8, Charset::kCp866, Charset::kLatin1}) {
    const CharsetCodec& codec = Codec(set);
    const TextKeyer keyer(codec);
    for (int n = 0; n < 3000; ++n) {
      std::string body;
      for (size_t k = length(random); k > 0; --k) body += pieces[piece(random)];
      ASSERT_EQ(keyer.Key(body), ReferenceKey(body, codec))
          << CharsetName(set) << " body " << ::testing::PrintToString(body);
    }
  }
}

// Every byte of every set, and every two-byte UTF-8 sequence, where the
// keyer takes it through its tables: alone, inside and between words,
// doubled after blanks, at a line's start and end, among ASCII bytes it
// may take eight at a time, and as a quote's initial.
TEST(TextFingerprint, EveryByteAgreesWithLineByLineReading) {
  const auto contexts = [](const std::string& s) {
    // (Never last in the body: the zero bytes that end a body do not count.)
    return std::vector<std::string>{s + "\r",
                                    "Word" + s + "word more text",
                                    "  " + s + s + "\t" + s + " z",
                                    s + "\r\n" + s + "abcdefgh",
                                    "abcdefg" + s + "hijklmnopq",
                                    "abc defg" + s + " ijklmn",
                                    s + "> q",
                                    " " + s + s + ">"};
  };
  for (size_t set = 0; set < kCharsetCount; ++set) {
    const std::optional<CharsetCodec> codec = CharsetCodec::Load(static_cast<Charset>(set));
    if (!codec) continue;  // iconv without this set
    const TextKeyer keyer(*codec);
    std::vector<std::string> texts;
    for (int b = 0; b < 256; ++b) texts.emplace_back(1, static_cast<char>(b));
    if (codec->utf8()) {
      for (int lead = 0xC2; lead <= 0xDF; ++lead) {
        for (int next = 0x80; next <= 0xBF; ++next) {
          texts.push_back({static_cast<char>(lead), static_cast<char>(next)});
        }
      }
    }
    for (const std::string& text : texts) {
      for (const std::string& body : contexts(text)) {
        ASSERT_EQ(keyer.Key(body), ReferenceKey(body, *codec))
            << CharsetName(codec->charset()) << " body " << ::testing::PrintToString(body);
      }
    }
  }
}

// Bodies of many kilobytes (the keyer gathers its output in a buffer of
// 1 KB and hashes it a buffer at a time): long runs of ASCII, Cyrillic
// and blanks, and texts whose last word ends around a buffer's end,
// followed by nothing but blanks and control lines.
TEST(TextFingerprint, LongBodiesAgreeWithLineByLineReading) {
  const std::vector<std::string> pieces = {
      "The quick brown fox jumps over the lazy dog. ",
      "\xD0\x9A\xD1\x83\xD0\xBF\xD0\xB8\xD1\x82\xD0\xB5 \xD1\x81\xD0\xBB\xD0\xBE\xD0\xBD\xD0\xB0! ",
      "\xAA\xE3\xAF\xA8\xE2\xA5 \xE1\xAB\xAE\xAD\xA0 ",
      "Call 2:5020/1234.5 today",
      "    ",
      "\t \xC2\xA0 \xA0\xFF",
      "aBcDeFgHiJkLmNoPqRsTuVwXyZ0123456789",
      "\xE2\x82\xAC\xF0\x9F\x98\x80\xE2\x82",
      "\r",
      "\n",
      "\r\n",
      "\r\x01PATH: 5020/1\r",
      "\r XY> quoted text\r",
      "\rSEEN-BY: 5020/1 2 3\r",
      "\r--- \r * Origin: x (1:2/3)\r"};
  std::mt19937 random(20261219);
  std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1), length(50, 400);
  for (Charset set : {Charset::kUtf8, Charset::kCp866, Charset::kLatin1}) {
    const CharsetCodec& codec = Codec(set);
    const TextKeyer keyer(codec);
    std::vector<std::string> bodies;
    for (int n = 0; n < 100; ++n) {
      std::string body;
      for (size_t k = length(random); k > 0; --k) body += pieces[piece(random)];
      bodies.push_back(body);
    }
    for (size_t size = 900; size < 1100; ++size) {
      std::string text;
      while (text.size() < size) text += text.size() % 7 == 3 ? " " : "x";
      bodies.push_back(text + "\r \r\t\r--- \r * Origin: x\r");
      bodies.push_back(text + "abcdefghijklmnop\r \r");
    }
    for (const std::string& body : bodies) {
      ASSERT_EQ(keyer.Key(body), ReferenceKey(body, codec))
          << CharsetName(set) << " body " << ::testing::PrintToString(body);
    }
  }
}

}  // namespace
}  // namespace js
