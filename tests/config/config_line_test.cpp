// The configuration line parser, in memory: keywords, values, scope words,
// cuts, capacities and dropped lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config.h"
#include "config/config_reader.h"

namespace js {
namespace {

constexpr const char* kDir = "/fido/prog/";

Configuration Parse(const std::vector<std::string>& lines) {
  Configuration config;
  BeginConfiguration({"*.*"}, &config);
  for (const std::string& line : lines) ApplyConfigurationLine(line, kDir, &config);
  return config;
}

size_t RuleCount(const Configuration& c) {
  return c.kill_from.size() + c.kill_to.size() + c.kill_subject.size() +
         c.area_kill.size() + c.kill_kludge.size() + c.kill_text.size();
}

TEST(ArchiveTypeName, NamesEveryCodeAndNothingAbove12) {
  const char* expected[] = {"???", "DWC", "ZOO", "ZIP", "ARC", "PAK", "LZH",
                            "ARJ", "SQZ", "RAR", "UC2", "JAR", "ACE"};
  for (int type = 0; type <= 12; ++type) EXPECT_EQ(ArchiveTypeName(type), expected[type]);
  EXPECT_EQ(ArchiveTypeName(13), "");
  EXPECT_EQ(ArchiveTypeName(255), "");
  EXPECT_EQ(ArchiveTypeName(-1), "");
}

TEST(ConfigLine, EmptyFileKeepsEveryDefault) {
  const Configuration c = Parse({});
  const Configuration defaults;
  EXPECT_FALSE(c.sound_on);
  EXPECT_FALSE(c.net_return);
  EXPECT_EQ(c.netmail_dir, "");
  EXPECT_EQ(c.inbound_dir, "");
  EXPECT_EQ(c.log_file_name, "JUNKSIFT.LOG");
  EXPECT_EQ(c.from_name, "Junksift Junkmail Manager");
  EXPECT_EQ(c.report_to, "Sysop");
  EXPECT_EQ(c.own_address, FtnAddress{});
  EXPECT_EQ(c.unpack_commands, defaults.unpack_commands);
  EXPECT_EQ(c.pack_commands, defaults.pack_commands);
  EXPECT_EQ(RuleCount(c), 0u);
}

// One kill rule line and the single record it must make.
struct RuleCase {
  std::string line;
  const char* table;  // "from", "to", "subject", "kludge", "text"
  RuleScope scope;
  std::string text;
};

const std::vector<TextRule> Texts(const Configuration& c, const std::string& table) {
  std::vector<TextRule> out;
  auto add = [&out](const auto& rules) {
    for (const auto& r : rules) out.push_back(TextRule{r.scope, r.text});
  };
  if (table == "from") add(c.kill_from);
  if (table == "to") add(c.kill_to);
  if (table == "subject") add(c.kill_subject);
  if (table == "kludge") add(c.kill_kludge);
  if (table == "text") add(c.kill_text);
  return out;
}

TEST(ConfigLine, KillRuleLines) {
  const std::string name40 = "Abcdefghij Abcdefghij Abcdefghij Abcdefg";
  const std::string text80(80, 'q');
  const RuleCase cases[] = {
      {"KILLFROM N John Doe", "from", kScopeNetmail, "JOHN DOE"},
      {"killfrom n john doe", "from", kScopeNetmail, "JOHN DOE"},
      {"KillTo E   some    body   ", "to", kScopeEchomail, "SOME    BODY"},
      {"KILLTO NETMAIL x", "to", kScopeNetmail, "X"},
      {"KILLTO echo x", "to", kScopeEchomail, "X"},
      {"KILLTO ALL x", "to", kScopeBoth, "X"},
      {"KILLTO B x", "to", kScopeBoth, "X"},
      {"KILLTO * x", "to", kScopeBoth, "X"},
      {"KILLTO both x", "to", kScopeBoth, "X"},
      // No scope word and no text: a record that matches empty names.
      {"KILLFROM", "from", kScopeBoth, ""},
      {"KILLFROM N", "from", kScopeNetmail, ""},
      // A TAB is eight blanks at its own place, also inside the text.
      {"KILLSUBJECT\tE\tbuy\tnow", "subject", kScopeEchomail, "BUY        NOW"},
      // National letters go through the program's table (CP437 a-umlaut).
      {"KILLFROM B J\x84ger", "from", kScopeBoth, "J\x8e" "GER"},
      {"KILLFROM B " + name40, "from", kScopeBoth, "ABCDEFGHIJ ABCDEFGHIJ ABCDEFGHIJ AB"},
      {"KILLTO N " + name40, "to", kScopeNetmail, "ABCDEFGHIJ ABCDEFGHIJ ABCDEFGHIJ AB"},
      {"KILLSUBJECT B " + text80, "subject", kScopeBoth, std::string(70, 'Q')},
      {"KILLKLUDGE N " + text80, "kludge", kScopeNetmail, std::string(60, 'Q')},
      {"KILLKLUDGE E PID: Spam 1.0", "kludge", kScopeEchomail, "PID: SPAM 1.0"},
      {"KILLTEXT E " + text80, "text", kScopeEchomail, std::string(60, 'Q')},
      {"KILLTEXT B  make money  fast ", "text", kScopeBoth, "MAKE MONEY  FAST"},
  };
  for (const RuleCase& tc : cases) {
    SCOPED_TRACE(tc.line);
    const Configuration c = Parse({tc.line});
    const std::vector<TextRule> rules = Texts(c, tc.table);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(RuleCount(c), 1u);
    EXPECT_EQ(rules[0].scope, tc.scope);
    EXPECT_EQ(rules[0].text, tc.text);
  }
}

TEST(ConfigLine, KillTextNeedsAThirdWord) {
  EXPECT_EQ(RuleCount(Parse({"KILLTEXT", "KILLTEXT N", "killtext e    "})), 0u);
  EXPECT_EQ(Parse({"KILLTEXT N x"}).kill_text.size(), 1u);
}

TEST(ConfigLine, AreaKill) {
  Configuration c = Parse({"areakill fido.Spam   john   q  public  ",
                           "AREAKILL " + std::string(70, 'a') + " " + std::string(40, 'b'),
                           "AREAKILL"});
  ASSERT_EQ(c.area_kill.size(), 3u);
  EXPECT_EQ(c.area_kill[0].area, "FIDO.SPAM");
  EXPECT_EQ(c.area_kill[0].sender, "JOHN   Q  PUBLIC");
  EXPECT_EQ(c.area_kill[1].area, std::string(60, 'A'));
  EXPECT_EQ(c.area_kill[1].sender, std::string(35, 'B'));
  EXPECT_EQ(c.area_kill[2].area, "");
  EXPECT_EQ(c.area_kill[2].sender, "");
}

TEST(ConfigLine, EachTableKeepsItsOwnRulesPastTheOldLimits) {
  // Interleaved, so one table's count can never stand in for another's;
  // more rules than the DOS tables held (50 names, 10 kludges, 1000 texts).
  std::vector<std::string> lines;
  for (int i = 1; i <= 1100; ++i) {
    const std::string n = std::to_string(i);
    if (i <= 60) {
      lines.push_back("KILLFROM B from" + n);
      lines.push_back(std::string("KILLTO ") + (i % 2 ? "N" : "E") + " to" + n);
      lines.push_back(std::string("KILLSUBJECT ") + (i % 2 ? "E" : "B") + " subj" + n);
      lines.push_back("AREAKILL AREA" + n + " sender" + n);
    }
    if (i <= 20) lines.push_back("KILLKLUDGE N kludge" + n);
    lines.push_back("KILLTEXT E text" + n);
  }
  const Configuration c = Parse(lines);
  ASSERT_EQ(c.kill_from.size(), 60u);
  ASSERT_EQ(c.kill_to.size(), 60u);
  ASSERT_EQ(c.kill_subject.size(), 60u);
  ASSERT_EQ(c.area_kill.size(), 60u);
  ASSERT_EQ(c.kill_kludge.size(), 20u);
  ASSERT_EQ(c.kill_text.size(), 1100u);
  // Records lie in line order.
  EXPECT_EQ(c.kill_from[59].text, "FROM60");
  EXPECT_EQ(c.area_kill[59].sender, "SENDER60");
  EXPECT_EQ(c.kill_kludge[19].text, "KLUDGE20");
  EXPECT_EQ(c.kill_text[1099].text, "TEXT1100");
  for (size_t i = 0; i < 60; ++i) {
    EXPECT_EQ(c.kill_to[i].text, "TO" + std::to_string(i + 1));
    EXPECT_EQ(c.kill_to[i].scope, i % 2 == 0 ? kScopeNetmail : kScopeEchomail) << i;
    EXPECT_EQ(c.kill_subject[i].scope, i % 2 == 0 ? kScopeEchomail : kScopeBoth) << i;
  }
}

TEST(ConfigLine, FlagsAndNames) {
  const std::string name40 = "The Sysop of Node 2:280/5555 at Home X";
  const Configuration c = Parse({"sound off please", "NetReturn",
                                 "FROMNAME    Spam   Killer Bot  ", "reportto " + name40});
  EXPECT_TRUE(c.sound_on);
  EXPECT_TRUE(c.net_return);
  EXPECT_EQ(c.from_name, "Spam   Killer Bot");
  EXPECT_EQ(c.report_to, name40.substr(0, 35));
  EXPECT_EQ(Parse({"FROMNAME"}).from_name, "");
}

// BSYTIMEOUT takes whole hours; anything else keeps the 12 hours.
TEST(ConfigLine, BusyFlagTimeoutInHours) {
  EXPECT_EQ(Parse({}).busy_timeout_hours, 12);
  const struct {
    const char* line;
    int hours;
  } cases[] = {{"BSYTIMEOUT 48", 48}, {"bsytimeout 0", 0},   {"BSYTIMEOUT soon", 12},
               {"BSYTIMEOUT -1", 12}, {"BSYTIMEOUT 2h", 12}, {"BSYTIMEOUT", 12}};
  for (const auto& c : cases) EXPECT_EQ(Parse({c.line}).busy_timeout_hours, c.hours) << c.line;
}

TEST(ConfigLine, PathsAreAbsoluteKeepCaseAndLength) {
  struct PathCase {
    std::string line;
    std::string netmail, inbound, log;
  };
  const std::string long_dir = "/var/spool/ftn/" + std::string(90, 'd');
  const PathCase cases[] = {
      {"NETMAIL Mail/Net", "/fido/prog/Mail/Net/", "", "JUNKSIFT.LOG"},
      {"netmail ../mail/./net/", "/fido/mail/net/", "", "JUNKSIFT.LOG"},
      {"NETMAIL /", "/", "", "JUNKSIFT.LOG"},
      {"NETMAIL /spool/Net:", "/spool/Net:/", "", "JUNKSIFT.LOG"},
      {"INBOUND /var/spool/ftn/InBound", "", "/var/spool/ftn/InBound/", "JUNKSIFT.LOG"},
      {"INBOUND " + long_dir, "", long_dir + "/", "JUNKSIFT.LOG"},
      {"LOGFILE logs/JunkSift.log", "", "", "/fido/prog/logs/JunkSift.log"},
      {"LOGFILE /var/log/js.log trailing words", "", "", "/var/log/js.log"},
  };
  for (const PathCase& tc : cases) {
    SCOPED_TRACE(tc.line);
    const Configuration c = Parse({tc.line});
    EXPECT_EQ(c.netmail_dir, tc.netmail);
    EXPECT_EQ(c.inbound_dir, tc.inbound);
    EXPECT_EQ(c.log_file_name, tc.log);
  }
}

TEST(ConfigLine, Address) {
  struct AddressCase {
    std::vector<std::string> lines;
    FtnAddress expected;
  };
  const AddressCase cases[] = {
      {{"ADDRESS 2:280/5555.1"}, {2, 280, 5555, 1}},
      {{"address 2:280/5555"}, {2, 280, 5555, 0}},
      {{"ADDRESS 2:280/5555.7@fidonet.org"}, {2, 280, 5555, 7}},
      {{"ADDRESS 2:280/5555@fidonet"}, {2, 280, 5555, 0}},
      {{"ADDRESS 2:280/5555 is my node.3"}, {2, 280, 5555, 3}},
      {{"ADDRESS 2:280/5555 my node"}, {2, 280, 5555, 0}},
      {{"ADDRESS x:y/z.w"}, {0, 0, 0, 0}},
      {{"ADDRESS"}, {0, 0, 0, 0}},
      {{"ADDRESS 70000:1/2"}, {4464, 1, 2, 0}},  // low 16 bits
      // Zone and net stay from an earlier line; node and point are set anew.
      {{"ADDRESS 2:280/5555.1", "ADDRESS 77"}, {2, 280, 77, 0}},
      {{"ADDRESS 2:280/5555.1", "ADDRESS 300/12"}, {2, 300, 12, 0}},
  };
  for (const AddressCase& tc : cases) {
    SCOPED_TRACE(tc.lines.back());
    const FtnAddress a = Parse(tc.lines).own_address;
    EXPECT_EQ(a.zone, tc.expected.zone);
    EXPECT_EQ(a.net, tc.expected.net);
    EXPECT_EQ(a.node, tc.expected.node);
    EXPECT_EQ(a.point, tc.expected.point);
  }
}

TEST(ConfigLine, ArchiverCommands) {
  const std::string cmd50 = "sh -c 'unzip -qqo -C -j \"$0\" \"$@\"' >/dev/null 2>&1";
  ASSERT_EQ(cmd50.size(), 50u);
  const Configuration c = Parse({
      "UNPACK zip  unzip   -o -C -j",
      "PACKER ARJ arj m -e",
      "unpack arj arj e -y",
      "PACKER arj arj a -e",  // a later line replaces the slot
      "UNPACK LZH " + cmd50,
      "UNPACK ??? should-not-land",
      "UNPACK ZIPX nope",
      "UNPACK Z nope",
      "PACKER",
  });
  EXPECT_EQ(c.unpack_commands[kArchiveZip], "unzip   -o -C -j");
  EXPECT_EQ(c.unpack_commands[kArchiveArj], "arj e -y");
  EXPECT_EQ(c.pack_commands[kArchiveArj], "arj a -e");
  EXPECT_EQ(c.unpack_commands[kArchiveLzh], cmd50.substr(0, 40));
  EXPECT_EQ(c.unpack_commands[0], "");
  for (int type = 1; type <= kArchiveTypeCount; ++type) {
    if (type != kArchiveZip && type != kArchiveArj && type != kArchiveLzh) {
      EXPECT_EQ(c.unpack_commands[type], "") << type;
    }
    if (type != kArchiveArj) {
      EXPECT_EQ(c.pack_commands[type], "") << type;
    }
  }
}

TEST(ConfigLine, CommentsBlankAndUnknownLinesAreDropped) {
  const Configuration c = Parse({"", "   ", "\t", "% KILLFROM N Someone",
                                 "%SOUND", "   % KILLFROM N Someone", "SOUNDS",
                                 "KILL FROM N x", "FROM NAME x", "NETMAILDIR /x"});
  EXPECT_FALSE(c.sound_on);
  EXPECT_EQ(c.from_name, "Junksift Junkmail Manager");
  EXPECT_EQ(c.netmail_dir, "");
  EXPECT_EQ(RuleCount(c), 0u);
  // A keyword after leading blanks still counts.
  EXPECT_TRUE(Parse({"    SOUND"}).sound_on);
}

TEST(ConfigLine, LinesAreCutAt255CharactersAfterTabs) {
  // 8 + 245 blanks: the name starts at column 254, two characters fit.
  EXPECT_EQ(Parse({"FROMNAME" + std::string(245, ' ') + "Ann Lee"}).from_name, "An");
  // 30 TABs widen to 240 blanks: the name starts at column 249.
  EXPECT_EQ(Parse({"FROMNAME" + std::string(30, '\t') + "Sysop Name"}).from_name, "Sysop N");
  // TABs push the text past column 255: no third word is left.
  EXPECT_EQ(RuleCount(Parse({"KILLTEXT B" + std::string(31, '\t') + "x"})), 0u);
}

TEST(BeginConfiguration, InboundSwitchComesFromTheSecondParameterOnly) {
  struct InboundCase {
    std::vector<std::string> args;
    bool inbound;
  };
  const InboundCase cases[] = {
      {{}, false},
      {{"/fido/in/*.*"}, false},
      {{"/fido/in/*.*", "/INBOUND"}, true},
      {{"/fido/in/*.*", "/inbound"}, true},
      {{"/fido/in/*.*", "x/InBoundy"}, true},
      {{"/fido/in/*.*", "/INBOUN"}, false},
      {{"/fido/in/*.*", "INBOUND"}, false},
      {{"/INBOUND"}, false},
      {{"/INBOUND", "*.*"}, false},
      {{"*.*", "-q", "/INBOUND"}, false},
      {{"/in/a.pkt", "/var/spool/ftn/inbound/b.pkt"}, false},  // a name, no switch
  };
  for (const InboundCase& tc : cases) {
    Configuration c;
    c.inbound_mode = !tc.inbound;
    BeginConfiguration(tc.args, &c);
    EXPECT_EQ(c.inbound_mode, tc.inbound) << ::testing::PrintToString(tc.args);
  }
}

TEST(BeginConfiguration, EmptiesTablesAndAddressButKeepsOtherSettings) {
  Configuration c = Parse({"SOUND", "NETMAIL /net", "FROMNAME Me", "ADDRESS 2:280/1.2",
                           "UNPACK ZIP unzip", "PACKER ARC arc a", "KILLFROM B a",
                           "KILLTO B a", "KILLSUBJECT B a", "AREAKILL A B",
                           "KILLKLUDGE B a", "KILLTEXT B a"});
  ASSERT_EQ(RuleCount(c), 6u);
  BeginConfiguration({"*.*"}, &c);
  EXPECT_EQ(RuleCount(c), 0u);
  EXPECT_EQ(c.own_address, FtnAddress{});
  EXPECT_EQ(c.unpack_commands[kArchiveZip], "");
  EXPECT_EQ(c.pack_commands[kArchiveArc], "");
  EXPECT_TRUE(c.sound_on);
  EXPECT_EQ(c.netmail_dir, "/net/");
  EXPECT_EQ(c.from_name, "Me");
}

}  // namespace
}  // namespace js
