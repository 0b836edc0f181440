// Lines not taken as written: the reason the line parser gives for each
// kind, and none for lines it takes as they stand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config.h"
#include "config/config_reader.h"

namespace js {
namespace {

// Feeds single configuration lines to ApplyConfigurationLine and checks the reasons it returns, an
// empty list meaning the line was taken as written. Each line of the first two tables gets its own
// Configuration, prepared by BeginConfiguration, so nothing left by one case can change the answer
// for the next. The capacity test instead repeats one line on one Configuration until the table is
// full. The last test leaves the parser out and checks only how LinesNotTaken counts.
constexpr const char* kDir = "/fido/prog/";

// The problems of one line applied to a fresh configuration.
ConfigProblems ProblemsOf(const std::string& line) {
  Configuration config;
  BeginConfiguration({"*.*"}, &config);
  return ApplyConfigurationLine(line, kDir, &config);
}

// Forms that must stay quiet: keywords in either case, a TAB in place of a space, trailing blanks,
// a scope given as a letter, a word or *, and an address of one number alone.
TEST(ConfigProblems, LinesTakenAsWrittenHaveNone) {
  const char* lines[] = {
      "",
      "% a comment",
      "KILLFROM N Spam King",
      "killfrom netmail spam king",
      "KILLTO E Everybody Everywhere",
      "KILLSUBJECT * Work from home",
      "KILLKLUDGE BOTH PID: SpamMaster 1.0",
      "KILLTEXT\tALL\tmake money fast",
      "AREAKILL FIDOTEST Spam Bot",
      "ADDRESS 2:236/100.5@fidonet",
      "ADDRESS 100",
      "UNPACK zip unzip -oCj",
      "PACKER ARJ arj a -y",
      "NETMAIL /var/spool/ftn/netmail",
      "LOGFILE junksift.log   ",
      "FROMNAME Junk Mail Robot",
      "SOUND",
      "NETRETURN",
      "BSYTIMEOUT 24",
  };
  for (const char* line : lines) {
    EXPECT_EQ(ProblemsOf(line), ConfigProblems{}) << line;
  }
}

TEST(ConfigProblems, EachKindOfLineNotTakenSaysWhy) {
  struct Case {
    std::string line;
    // A fragment of the expected reason, so a case can pin the part that matters, such as the
    // nearest keyword, and leave the other wording free.
    std::string why;
  };
  // Several limits are tested one past the edge: 36 letters for 35, 61 for 60, 41 for 40. The TAB
  // case is only 12 + 31 + 1 = 44 characters as typed, so it passes 255 only through the widening.
  // The control character literal is split because \x01b would be read as the single hex escape
  // 0x1B.
  const Case cases[] = {
      {"KILFROM N Spam King", "unknown keyword KILFROM (nearest: KILLFROM): line dropped"},
      {"KILLFORM B x", "nearest: KILLFROM"},
      {"NETMIAL /x", "nearest: NETMAIL"},
      {"KILLFROM Spam King",
       "unknown scope word SPAM, taken as B (both), and the text is KING; write N, E or B"},
      {"KILLFROM Nick Spammer", "unknown scope word NICK, taken as N (netmail)"},
      {"KILLTO Spammer",
       "unknown scope word SPAMMER, taken as B (both), and the rule matches "
       "only an empty name"},
      {"KILLFROM", "KILLFROM without scope word and text"},
      {"KILLSUBJECT E", "KILLSUBJECT without text: the rule matches only an empty subject"},
      {"KILLTEXT N", "KILLTEXT without text: line dropped"},
      {"KILLTEXT", "KILLTEXT without text: line dropped"},
      {"KILLFROM B " + std::string(36, 'n'), "text cut to 35 characters: " + std::string(35, 'N')},
      {"KILLKLUDGE B " + std::string(61, 'k'), "text cut to 60 characters"},
      {"FROMNAME " + std::string(40, 'f'), "name cut to 35 characters"},
      {"REPORTTO", "REPORTTO without a name"},
      {"UNPACK ZIP " + std::string(41, 'u'), "command cut to 40 characters"},
      {"UNPACK ZPI unzip", "unknown archive type ZPI; the types are DWC ZOO ZIP"},
      {"PACKER", "PACKER without an archive type"},
      {"PACKER ZIP", "PACKER ZIP without a command"},
      {"AREAKILL FIDOTEST", "AREAKILL without sender name"},
      {"AREAKILL", "AREAKILL without area and sender name"},
      {"AREAKILL " + std::string(61, 'a') + " x", "area name cut to 60 characters"},
      {"ADDRESS 2:236/abc", "not an address zone:net/node.point: 2:236/abc"},
      {"ADDRESS 2:70000/1", "not an address"},
      {"ADDRESS", "not an address"},
      {"NETMAIL", "NETMAIL needs a path"},
      {"INBOUND /in /other", "words after the path are ignored: /other"},
      {"NETRETURN no", "words after NETRETURN are ignored"},
      {"BSYTIMEOUT soon", "BSYTIMEOUT needs a number of hours: line dropped"},
      {"BSYTIMOUT 6", "unknown keyword BSYTIMOUT (nearest: BSYTIMEOUT)"},
      {"   % indented", "a comment needs its % in the first column"},
      {"KILLTEXT B a\x01"
       "b",
       "control character 0x01 in the line"},
      {"KILLTEXT B " + std::string(300, 'x'),
       "line longer than 255 characters: the rest is dropped"},
      {"KILLTEXT B x" + std::string(31, '\t') + "y",
       "line longer than 255 characters once its TABs are widened"},
  };
  for (const Case& c : cases) {
    const ConfigProblems problems = ProblemsOf(c.line);
    std::string all;
    // One line can give several reasons, so they are joined and searched as one string; their
    // order and any extra ones do not matter.
    for (const std::string& p : problems) all += p + " | ";
    EXPECT_NE(all.find(c.why), std::string::npos) << c.line << " gave: " << all;
  }
}

TEST(ConfigProblems, FullTablesDropTheLineAndSaySo) {
  struct Case {
    const char* keyword;
    size_t capacity;
  };
  const Case cases[] = {
      {"KILLFROM B n", kKillFromCapacity},       {"KILLTO B n", kKillToCapacity},
      {"KILLSUBJECT B s", kKillSubjectCapacity}, {"AREAKILL A s", kAreaKillCapacity},
      {"KILLKLUDGE B k", kKillKludgeCapacity},   {"KILLTEXT B t", kKillTextCapacity},
      {"KILLADDR B 1:*", kAddressRuleCapacity},  {"KEEPFROM n", kAllowRuleCapacity}};
  for (const Case& c : cases) {
    Configuration config;
    BeginConfiguration({"*.*"}, &config);
    // The same line is applied again and again and each copy must take a slot; a parser that
    // merged duplicate rules would never fill the table.
    for (size_t i = 0; i < c.capacity; ++i) {
      ASSERT_TRUE(ApplyConfigurationLine(c.keyword, kDir, &config).empty()) << c.keyword;
    }
    const ConfigProblems problems = ApplyConfigurationLine(c.keyword, kDir, &config);
    // Stops the test unless there is exactly one reason, since problems[0] would be out of bounds
    // on an empty list.
    ASSERT_EQ(problems.size(), 1u) << c.keyword;
    EXPECT_NE(problems[0].find("table full (" + std::to_string(c.capacity) +
                               " rules): line dropped"),
              std::string::npos)
        << problems[0];
  }
}

TEST(ConfigProblems, LinesNotTakenCountsLinesNotReasons) {
  EXPECT_EQ(LinesNotTaken({}), 0);
  EXPECT_EQ(LinesNotTaken({{3, "a"}, {3, "b"}, {7, "c"}}), 2);
}

}  // namespace
}  // namespace js
