// Rules written in UTF-8 against real messages in CP866, KOI8-R, CP1251,
// LATIN-1 and UTF-8, each with and without a CHRS kludge: the right
// matches and no false ones, in every field a rule can test.
#include "rules/kill_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_reader.h"
#include "testing/charset_text.h"

namespace js {
namespace {

using testing::InCharset;

Configuration Parse(const std::vector<std::string>& lines) {
  Configuration config;
  BeginConfiguration({"*.*"}, &config);
  int number = 0;
  for (const std::string& line : lines) ApplyConfigurationLine(line, "/fido/", &config, ++number);
  return config;
}

// The rules every case runs against, written in UTF-8.
std::vector<std::string> RussianNodeRules(const std::string& mail_set) {
  return {
      "CONFIGCHARSET UTF-8",
      "CHARSET " + mail_set,
      "KILLTEXT B купите диплом",   // rule 0
      "KILLTEXT B КОТ",             // rule 1
      "KILLTEXT E ЁЖИК",            // rule 2, echomail only
      "KILLTEXT B straße",          // rule 3
      "KILLFROM B Jürgen Müller",
      "KILLTO N Иван Петров",
      "KILLSUBJECT B Дешёвые кредиты",
      "AREAKILL RU.SPAM Вася Пупкин",
      "KILLKLUDGE B PID: Спам-Робот 1.0",
  };
}

// hits names the flags that must be set: F from, T to, S subject, A area,
// K kludge; text_rule the KILLTEXT rule as logged (in UTF-8), if any.
struct Case {
  const char* what;
  const char* text;  // UTF-8; kludges with \x01
  const char* from;
  const char* to;
  const char* subject;
  std::string hits;
  const char* text_rule;
};

const Case kCases[] = {
    {"rule in any case", "Купите Диплом недорого\r", "Joe", "All", "Hi", "", "КУПИТЕ ДИПЛОМ"},
    {"upper case text", "КУПИТЕ ДИПЛОМ!\r", "Joe", "All", "Hi", "", "КУПИТЕ ДИПЛОМ"},
    {"КОТ is not ВОТ", "Вот и всё\r", "Joe", "All", "Hi", "", nullptr},
    {"КОТ in котёнок", "котёнок\r", "Joe", "All", "Hi", "", "КОТ"},
    {"Ё matches ё", "AREA:RU.TEST\rёжик в тумане\r", "Joe", "All", "Hi", "", "ЁЖИК"},
    {"Ё is not Е", "AREA:RU.TEST\rежик в тумане\r", "Joe", "All", "Hi", "", nullptr},
    {"scope", "ёжик в тумане\r", "Joe", "All", "Hi", "", nullptr},  // an echomail rule
    {"ß stays ß", "STRASSE\r", "Joe", "All", "Hi", "", nullptr},
    {"ß in any case", "Hauptstraße\r", "Joe", "All", "Hi", "", "STRAßE"},
    {"sender", "Hallo\r", "JÜRGEN MÜLLER", "All", "Hi", "F", nullptr},
    {"sender without umlauts", "Hallo\r", "Jurgen Muller", "All", "Hi", "", nullptr},
    {"recipient", "Привет\r", "Joe", "иван ПЕТРОВ", "Hi", "T", nullptr},
    {"recipient, echomail", "AREA:RU.TEST\rПривет\r", "Joe", "иван петров", "Hi", "", nullptr},
    {"subject", "Привет\r", "Joe", "All", "ДЕШЁВЫЕ КРЕДИТЫ", "S", nullptr},
    {"subject, е for ё", "Привет\r", "Joe", "All", "дешевые кредиты", "", nullptr},
    {"area and sender", "AREA:ru.spam\rПривет\r", "вася пупкин", "All", "Hi", "A", nullptr},
    {"kludge", "\x01PID: спам-робот 1.0\rПривет\r", "Joe", "All", "Hi", "K", nullptr},
    {"kludge, other robot", "\x01PID: спам-робот 1.1\rПривет\r", "Joe", "All", "Hi", "", nullptr},
};

const Charset kMailSets[] = {Charset::kCp866, Charset::kKoi8R, Charset::kCp1251,
                             Charset::kLatin1, Charset::kUtf8};

// Each case in each set that can write it: once read through CHARSET (no
// kludge), once through its CHRS kludge with CHARSET naming another set.
TEST(KillRules, RealMessagesInEverySetWithAndWithoutChrs) {
  size_t checked = 0;
  for (Charset set : kMailSets) {
    const std::string name(CharsetName(set));
    for (bool kludge : {false, true}) {
      const std::string default_set = !kludge ? name : set == Charset::kUtf8 ? "CP866" : "UTF-8";
      const Configuration config = Parse(RussianNodeRules(default_set));
      KillRules rules;
      rules.Build(config);
      for (const Case& c : kCases) {
        const std::string chrs = kludge ? "\x01" "CHRS: " + name + " 2\r" : "";
        std::string text = c.text;
        // The CHRS kludge goes behind the area line, as tossers write it.
        const size_t at = text.rfind("AREA:", 0) == 0 ? text.find('\r') + 1 : 0;
        text.insert(at, chrs);
        const auto body = InCharset(set, text);
        const auto from = InCharset(set, c.from), to = InCharset(set, c.to);
        const auto subject = InCharset(set, c.subject);
        if (!body || !from || !to || !subject) continue;  // the set cannot write it
        PackedMessage m;
        m.from_name = *from;
        m.to_name = *to;
        m.subject = *subject;
        m.text = *body + '\0';
        const MatchResult r = rules.Test(m);
        SCOPED_TRACE(name + (kludge ? " with CHRS: " : ": ") + c.what);
        EXPECT_EQ(rules.CharsetOf(m.text), set);
        auto hit = [&c](char flag) { return c.hits.find(flag) != std::string::npos; };
        EXPECT_EQ(r.from, hit('F'));
        EXPECT_EQ(r.to, hit('T'));
        EXPECT_EQ(r.subject, hit('S'));
        EXPECT_EQ(r.area, hit('A'));
        EXPECT_EQ(r.kludge, hit('K'));
        EXPECT_EQ(r.text, c.text_rule != nullptr);
        // The rule is shown in the message's own set, like the mail beside it.
        if (c.text_rule) {
          EXPECT_EQ(r.matched_text, *InCharset(set, c.text_rule));
        }
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 100u);
}

TEST(KillRules, ChrsAndCodepageKludgesChooseTheSet) {
  KillRules rules;
  const Configuration config = Parse({"CHARSET CP866"});
  rules.Build(config);
  struct KludgeCase {
    const char* text;
    Charset set;
  } cases[] = {
      {"Hi\r", Charset::kCp866},
      {"\x01" "CHRS: KOI8-R 2\rHi\r", Charset::kKoi8R},
      {"\x01" "chrs: latin-1 2\rHi\r", Charset::kLatin1},
      {"\x01" "CHRS:UTF-8 4\r", Charset::kUtf8},
      {"AREA:X\r\x01MSGID: 1:2/3 4\r\x01" "CHRS: CP1251 2\rHi\r", Charset::kCp1251},
      {"Hi\r--- \r\x01" "CHRS: LATIN-1 2", Charset::kLatin1},           // anywhere, last line
      {"\x01" "CHRS: IBMPC 2\rHi\r", Charset::kCp437},
      {"\x01" "CHRS: IBMPC 2\r\x01" "CODEPAGE: 850\r", Charset::kCp850},  // IBMPC: the code page says
      {"\x01" "CODEPAGE: 1251\r", Charset::kCp1251},
      {"\x01" "CHRS: KOI9 2\r", Charset::kCp866},                        // unknown: the default
      {"\x01" "CHRS: KOI9 2\r\x01" "CODEPAGE: 1251\r", Charset::kCp1251},
      {"\x01" "CHRS: UTF-8 4\r\x01" "CHRS: KOI8-R 2\r", Charset::kUtf8},  // the first one
      {"CHRS: KOI8-R 2\r", Charset::kCp866},                             // no kludge mark
      {"\x01" "CHRS:\r\x01" "CODEPAGE: 86\r", Charset::kCp866},
  };
  for (const KludgeCase& c : cases) EXPECT_EQ(rules.CharsetOf(c.text), c.set) << c.text;
}

// Without CHARSET and CONFIGCHARSET the rules keep the program's table and
// its faults: CP866 К and В both fold to Latin letters.
TEST(KillRules, WithoutCharsetsTheProgramsTableDecidesAsAlways) {
  const Configuration config = Parse({"KILLTEXT B " + *InCharset(Charset::kCp866, "КОТ")});
  KillRules rules;
  rules.Build(config);
  PackedMessage m;
  m.text = *InCharset(Charset::kCp866, "ВОТ И ВСЁ\r");
  m.text += '\0';
  const MatchResult r = rules.Test(m);
  EXPECT_TRUE(r.text);
  EXPECT_EQ(r.matched_text, "E\x8E\x92");
  EXPECT_TRUE(rules.problems().empty());
}

TEST(KillRules, RulesASetCannotHoldAreNotedAndLeftOutThere) {
  const Configuration config = Parse({
      "CONFIGCHARSET UTF-8",
      "CHARSET CP866",
      "KILLTEXT B Jürgen",       // CP866 has no ü
      "KILLTEXT B bad \xD0 byte",  // no valid UTF-8
      "KILLFROM B \xFF",
  });
  KillRules rules;
  rules.Build(config);
  ASSERT_EQ(rules.problems().size(), 3u);
  EXPECT_EQ(rules.problems()[0].line, 3);
  EXPECT_EQ(rules.problems()[0].why, "KILLTEXT text cannot be written in CP866: left out for CP866 mail");
  EXPECT_EQ(rules.problems()[1].line, 4);
  EXPECT_EQ(rules.problems()[1].why, "KILLTEXT text is no valid UTF-8: rule left out");
  EXPECT_EQ(rules.problems()[2].line, 5);
  EXPECT_EQ(rules.problems()[2].why, "KILLFROM text is no valid UTF-8: rule left out");

  PackedMessage m;
  m.from_name = "\xFF";
  m.text = "\x01" "CHRS: UTF-8 4\rjÜrgen, bad \xD0 byte\r";
  m.text += '\0';
  MatchResult r = rules.Test(m);  // the UTF-8 message can hold it
  EXPECT_TRUE(r.text);
  EXPECT_EQ(r.matched_text, "JÜRGEN");
  EXPECT_FALSE(r.from);
  m.text = *InCharset(Charset::kCp866, "Jurgen\r");
  m.text += '\0';
  EXPECT_FALSE(rules.Test(m).any());
}

// With character sets a rule keeps as many characters as its kind's
// record holds (names 35, subjects 70, kludge lines and texts 60), counted
// in letters, not bytes: the field of exactly that many letters matches,
// one letter fewer does not.
TEST(KillRules, EachKindKeepsItsOwnLengthInCharacters) {
  struct LengthCase {
    const char* keyword;
    size_t kept;
    char field;  // F from, T to, S subject, K kludge, X text
  } cases[] = {
      {"KILLFROM", 35, 'F'},   {"KILLTO", 35, 'T'},   {"KILLSUBJECT", 70, 'S'},
      {"KILLKLUDGE", 60, 'K'}, {"KILLTEXT", 60, 'X'},
  };
  auto letters = [](size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) text += "Ж";
    return text;
  };
  for (const LengthCase& c : cases) {
    const Configuration config = Parse(
        {"CONFIGCHARSET UTF-8", "CHARSET UTF-8", std::string(c.keyword) + " B " + letters(80)});
    KillRules rules;
    rules.Build(config);
    for (size_t n : {c.kept - 1, c.kept}) {
      PackedMessage m;
      m.from_name = c.field == 'F' ? letters(n) : "Joe";
      m.to_name = c.field == 'T' ? letters(n) : "All";
      m.subject = c.field == 'S' ? letters(n) : "Hi";
      m.text = c.field == 'K'   ? "\x01" + letters(n) + "\r"
               : c.field == 'X' ? letters(n) + "\r"
                                : "Hi\r";
      m.text += '\0';
      SCOPED_TRACE(std::string(c.keyword) + " against " + std::to_string(n) + " letters");
      EXPECT_EQ(rules.Test(m).any(), n == c.kept);
    }
  }
}

}  // namespace
}  // namespace js
