// Kill rule evaluation over hand-made messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/rules.h"

namespace js {
namespace {

// Whether the message is netmail or echomail is decided by how the text begins, so the tests
// choose a scope through the text alone.
PackedMessage Message(std::string text, std::string from = "Joe Sender", std::string to = "All",
                      std::string subject = "Hello") {
  PackedMessage m;
  m.from_name = std::move(from);
  m.to_name = std::move(to);
  m.subject = std::move(subject);
  m.text = std::move(text);
  m.text += '\0';  // the text's own zero byte, as the reader keeps it
  return m;
}

// The text rules are searched by the matcher and the other kinds are read from the configuration,
// so both must come from the same configuration. The tests fill the rule vectors directly, with
// rules in upper case, while the messages come in any case.
MatchResult Evaluate(const Configuration& config, const PackedMessage& message) {
  KillTextMatcher matcher;
  matcher.Build(config.kill_text);
  return TestMessage(config, matcher, message);
}

// The area name starts at index 5 in both forms. In "AREA:FIDO" that is the byte behind the colon;
// with a leading 0x01 the five bytes are 0x01 and AREA, so the colon or blank that follows becomes
// part of the name. The name is folded to upper case for comparing, the label keeps the message's
// spelling, and both are cut at 60 characters.
TEST(TestMessage, TellsEchomailByItsAreaLine) {
  struct Case {
    std::string text;
    bool netmail;
    std::string area_name, label;
  } cases[] = {
      {"AREA:FIDO.TEST\rHi\r", false, "FIDO.TEST", "FIDO.TEST"},
      {"area:fido.test\rHi\r", false, "FIDO.TEST", "fido.test"},
      {"\x01" "AREA:FIDO\r", false, ":FIDO", ":FIDO"},           // the colon stays
      {"\x01" "area FIDO\r", false, " FIDO", " FIDO"},
      {"AREA: FIDO  \rHi\r", false, " FIDO  ", " FIDO  "},       // blanks stay
      {"AREA:" + std::string(70, 'x') + "\r", false, std::string(60, 'X'), std::string(60, 'x')},
      {"AREA:FIDO", false, "FIDO", "FIDO"},                      // no CR: ends with the text
      {"", true, "", "Netmail"},
      {"AREA", true, "", "Netmail"},
      {"Hello AREA:FIDO\r", true, "", "Netmail"},
      {" AREA:FIDO\r", true, "", "Netmail"},
  };
  Configuration config;
  for (const Case& c : cases) {
    PackedMessage m = Message(c.text);
    MatchResult r = Evaluate(config, m);
    EXPECT_EQ(r.is_netmail, c.netmail) << c.text;
    EXPECT_EQ(r.area_name, c.area_name) << c.text;
    // No row expects 99, so the 0 expected for netmail shows that AreaLabel sets the position
    // there too.
    size_t position = 99;
    EXPECT_EQ(AreaLabel(m, &position), c.label) << c.text;
    // The position is the index just behind the label: "AREA:FIDO.TEST" gives 5 + 9 = 14, the CR.
    // For the name of 70 letters it is 5 + 60 = 65, which is still inside the name.
    EXPECT_EQ(position, c.netmail ? 0 : 5 + c.label.size()) << c.text;
    EXPECT_FALSE(r.any());
  }
}

// The whole field is compared, so "John Doe Jr" escapes the rule "JOHN DOE". An empty name rule is
// a working rule that hits an empty sender, unlike an empty text rule, which matches nothing.
TEST(TestMessage, NameAndSubjectRulesNeedTheWholeFieldAndTheirScope) {
  Configuration config;
  config.kill_from = {{kScopeBoth, "JOHN DOE"}, {kScopeEchomail, "ECHO ONLY"}, {kScopeNetmail, ""}};
  config.kill_to = {{kScopeNetmail, "SYSOP"}};
  config.kill_subject = {{kScopeBoth, "MAKE MONEY FAST"}};
  const std::string net = "Hi\r", echo = "AREA:TEST\rHi\r";
  struct Case {
    std::string text, from, to, subject;
    bool from_hit, to_hit, subject_hit;
  } cases[] = {
      {net, "john doe", "All", "x", true, false, false},
      {echo, "JoHn DoE", "All", "x", true, false, false},
      {net, "John Doe Jr", "All", "x", false, false, false},
      {net, "Echo Only", "All", "x", false, false, false},
      {echo, "Echo Only", "All", "x", true, false, false},
      {net, "", "All", "x", true, false, false},        // empty rule, empty sender
      {echo, "", "All", "x", false, false, false},      // ...only in its scope
      {net, "Joe", "sysop", "x", false, true, false},
      {echo, "Joe", "sysop", "x", false, false, false},
      {echo, "Joe", "All", "make money FAST", false, false, true},
      {echo, "Joe", "All", "make money fast!", false, false, false},
  };
  for (const Case& c : cases) {
    MatchResult r = Evaluate(config, Message(c.text, c.from, c.to, c.subject));
    EXPECT_EQ(r.from, c.from_hit) << c.from;
    EXPECT_EQ(r.to, c.to_hit) << c.to;
    EXPECT_EQ(r.subject, c.subject_hit) << c.subject;
  }
}

// Area and sender must both be equal to the rule, with only case ignored. Blanks are not trimmed,
// so " FIDO.TEST" is another area. The rule has no scope of its own, and netmail is not hit even
// when the sender fits.
TEST(TestMessage, AreaKillNeedsAreaAndSenderOnEchomail) {
  Configuration config;
  config.area_kill = {{"FIDO.TEST", "SPAMMER"}};
  struct Case {
    std::string text, from;
    bool hit;
  } cases[] = {
      {"AREA:fido.test\rHi\r", "spammer", true},
      {"AREA:FIDO.TEST\rHi\r", "Other", false},
      {"AREA:FIDO.TEST2\rHi\r", "Spammer", false},
      {"AREA: FIDO.TEST\rHi\r", "Spammer", false},
      {"\x01" "AREA:FIDO.TEST\rHi\r", "Spammer", false},  // area name is ":FIDO.TEST"
      {"FIDO.TEST\r", "Spammer", false},                   // netmail
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Evaluate(config, Message(c.text, c.from)).area, c.hit) << c.text;
  }
}

// Rules are written without the 0x01, and the match is reported in the message's own spelling.
// Only the area line is skipped: a second AREA:TEST further down is an ordinary kludge and can
// hit.
TEST(TestMessage, KludgeRulesMatchWholeLinesBehindTheAreaLine) {
  Configuration config;
  // In the last row this rule is reported although the PID rule stands before it in the table,
  // because its line comes first in the message: text order decides, not table order.
  config.kill_kludge = {{kScopeBoth, "PID: SPAMBOT 1.0"}, {kScopeEchomail, "AREA:TEST"},
                        {kScopeNetmail, "FLAGS DIR"}};
  // Some literals are split behind \x01 because a hex escape takes in every hex digit that
  // follows; \x01A would be read as one escape.
  struct Case {
    std::string text;
    bool hit;
    std::string matched;
  } cases[] = {
      {"\x01MSGID: 1:2/3 1\r\x01pid: SpamBot 1.0\rHi\r", true, "pid: SpamBot 1.0"},
      {"\x01PID: SPAMBOT 1.0 beta\rHi\r", false, ""},
      {"Hi\x01PID: SPAMBOT 1.0\r", true, "PID: SPAMBOT 1.0"},       // 0x01 anywhere
      {"\x01\r\x01PID: SPAMBOT 1.0\r", false, ""},                  // empty kludge ends the walk
      {"\x01" "AREA:TEST\rHi\r", false, ""},                         // the area line is no kludge
      {"AREA:X\r\x01" "AREA:TEST\r", true, "AREA:TEST"},
      {"AREA:X\r\x01" "FLAGS DIR\r", false, ""},                     // netmail-only rule
      {"\x01" "FLAGS DIR\r\x01PID: SPAMBOT 1.0\r", true, "FLAGS DIR"},  // stops at the first
  };
  for (const Case& c : cases) {
    MatchResult r = Evaluate(config, Message(c.text));
    EXPECT_EQ(r.kludge, c.hit) << c.text;
    EXPECT_EQ(r.matched_kludge, c.matched) << c.text;
  }
}

// When several rules hit, the one furthest down the table is reported, after those out of scope
// are left out. The first text hits rules 0 and 2 as netmail and reports rule 2; as echomail rule
// 2 does not apply, so rule 0 is reported. The matched text is the rule's upper-case text, not the
// message's spelling.
TEST(TestMessage, TextRulesSearchEverythingAndReportTheLastMatch) {
  Configuration config;
  config.kill_text = {{kScopeBoth, "CHEAP PILLS"}, {kScopeBoth, "SPAMBOT"},
                      {kScopeNetmail, "WIN A PRIZE"}, {kScopeEchomail, "FIDO.ADS"}};
  struct Case {
    std::string text;
    bool hit;
    std::string matched;
  } cases[] = {
      {"Buy cheap pills and win a prize\r", true, "WIN A PRIZE"},
      {"AREA:x\rBuy cheap pills and win a prize\r", true, "CHEAP PILLS"},
      {"\x01PID: SpamBot\rHi\r", true, "SPAMBOT"},       // inside a kludge line
      {"AREA:fido.ads\rHi\r", true, "FIDO.ADS"},         // inside the area line
      {"fido.ads\r", false, ""},                         // echomail-only rule on netmail
      {"cheap\rpills\r", false, ""},
  };
  for (const Case& c : cases) {
    MatchResult r = Evaluate(config, Message(c.text));
    EXPECT_EQ(r.text, c.hit) << c.text;
    EXPECT_EQ(r.matched_text, c.matched) << c.text;
  }
}

// One message hits a rule of each kind, and all six flags must be set. The sender serves both the
// name rule and the area rule.
TEST(TestMessage, EveryTestRunsAfterAnEarlierMatch) {
  Configuration config;
  config.kill_from = {{kScopeBoth, "SPAMMER"}};
  config.kill_to = {{kScopeBoth, "ALL"}};
  config.kill_subject = {{kScopeBoth, "BUY"}};
  config.area_kill = {{"ADS", "SPAMMER"}};
  config.kill_kludge = {{kScopeBoth, "PID: X"}};
  config.kill_text = {{kScopeBoth, "PILLS"}};
  MatchResult r = Evaluate(config, Message("AREA:ADS\r\x01PID: X\rpills\r", "Spammer", "All", "Buy"));
  EXPECT_TRUE(r.from && r.to && r.subject && r.area && r.kludge && r.text);
  EXPECT_EQ(r.matched_kludge, "PID: X");
  EXPECT_EQ(r.matched_text, "PILLS");
}

// The position is both input and output: a caller hands it back unchanged to go on. After a hit it
// rests on the byte that ended the line, not behind it.
TEST(NextKludgeLine, WalksKludgesWithinTheText) {
  const std::string long_line = "\x01" + std::string(200, 'K') + "\r\x01" "NEXT\r";
  std::string line;
  size_t pos = 0;
  ASSERT_TRUE(NextKludgeLine(long_line, &pos, &line));
  // The line is cut to 128 characters, but the position still passes all of it: 1 + 200 = 201. The
  // rest of a long kludge is therefore not taken for a new one.
  EXPECT_EQ(line, std::string(128, 'K'));
  EXPECT_EQ(pos, 201u);  // on the CR that ended the line
  ASSERT_TRUE(NextKludgeLine(long_line, &pos, &line));
  EXPECT_EQ(line, "NEXT");
  EXPECT_FALSE(NextKludgeLine(long_line, &pos, &line));
  // The text has 1 + 200 + 1 + 1 + 4 + 1 = 208 bytes, so the position ends at 207.
  EXPECT_EQ(pos, long_line.size() - 1);  // at the last byte

  // A false result covers two cases, no further 0x01 and an empty kludge, and the position differs
  // between them. It can also equal the text's size, as for a lone 0x01, so it need not point at a
  // byte of the text.
  struct Case {
    std::string text;
    bool found;
    std::string line;
    size_t end_position;
  } cases[] = {
      {"plain text\r", false, "", 10},                // no 0x01: rests on the last byte
      {"", false, "", 0},
      {"\x01\rmore\x01X\r", false, "", 1},            // 0x01 then CR
      {"\x01\n", false, "", 1},
      {"\x01" "A\nB", true, "A", 2},                  // LF ends a line too
      {std::string("\x01TAIL\0", 6), true, "TAIL", 5},  // the zero byte ends it
      {"\x01TAIL", true, "TAIL", 5},                  // so does the end of the text
      {"\x01", false, "", 1},
  };
  for (const Case& c : cases) {
    size_t p = 0;
    EXPECT_EQ(NextKludgeLine(c.text, &p, &line), c.found) << c.text;
    // The string is shared by all rows. The row before the last leaves TAIL in it, so the empty
    // string expected after a false result shows that the function clears it.
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_EQ(p, c.end_position) << c.text;
  }
}

// The name is compared whole, with only case ignored: a blank before or behind it, or a digit
// added, makes it an ordinary sender. The last name in the first list is protected only in full;
// its first word alone is in the second list.
TEST(IsProtectedSender, KnowsTheMailRobotsInAnyCase) {
  for (const char* name : {"AreaFix", "FILEFIX", "areamgr", "FileMgr", "Allfix", "RAID",
                           "Junksift Junkmail Manager"}) {
    EXPECT_TRUE(IsProtectedSender(name)) << name;
  }
  for (const char* name : {"", "AREAFIX ", " AREAFIX", "AREAFIX2", "AREA FIX", "Junksift",
                           "Sysop"}) {
    EXPECT_FALSE(IsProtectedSender(name)) << name;
  }
}

}  // namespace
}  // namespace js
