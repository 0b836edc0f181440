// The address and allow rules and the safe returns in FilterPacket over
// real files: what leaves a packet, what stays, what is returned, and
// the lines that say so.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "config/config_reader.h"
#include "filter/filter_packet.h"
#include "testing/fault_host.h"
#include "testing/packet_builder.h"
#include "testing/temp_dir.h"
#include "testing/test_run.h"

namespace js {
namespace {

using testing::MakePacket;
using testing::PktMessage;

const std::string kDashes = "  " + std::string(58, '-');

// The AREA line at the top makes this echomail. The sender's address is given in the MSGID line
// alone, while the packet's own origin fields keep their defaults, so the address rules in these
// tests must read it from the text.
PktMessage Echo(const std::string& area, const std::string& from, const std::string& origin) {
  PktMessage m;
  m.from = from;
  m.text = "AREA:" + area + "\r\x01MSGID: " + origin + " 1234abcd\rHello\r";
  return m;
}

// Netmail from 2:<net>/<node> (the packet names zone 2), to our 2:236/200.
PktMessage Netmail(const std::string& from, uint16_t net, uint16_t node, const std::string& text) {
  // Without an AREA line the message is netmail. The text is taken as it comes, so a caller that
  // wants control lines such as INTL puts them in itself.
  PktMessage m;
  m.from = from;
  m.to = "Sysop";
  m.orig_net = net;
  m.orig_node = node;
  m.text = text;
  return m;
}

// Each test sets its rules with Configure, sends a packet through Filter, and then judges by what
// is on disk: the packet, SPAMMED, the netmail directory and the log.
class AddressAllowFilterTest : public ::testing::Test {
 protected:
  AddressAllowFilterTest() : ctx(host) {
    host.SetClock({1997, 3, 5, 14, 5, 9, 0});
    ctx.LayOutHome(dir);
    // The directory has to exist even if nothing is returned, since Returned() iterates over it
    // and would throw otherwise.
    dir.MakeDir("netmail");
    host.SetProgramDir(ctx.home_dir);
    EXPECT_TRUE(ctx.record.output.OpenLog(dir.Path("prog/JUNKSIFT.LOG")).ok());
    ctx.record.output.CreateReport(dir.Path("prog/REPORT.TXT"));
  }

  // The configuration from its lines, numbered from 1.
  void Configure(const std::vector<std::string>& lines) {
    BeginConfiguration({"*"}, &ctx.config);
    int n = 0;
    for (const std::string& line : lines) {
      EXPECT_TRUE(ApplyConfigurationLine(line, ctx.home_dir, &ctx.config, ++n).empty()) << line;
    }
    // Set after the lines, so this directory wins over whatever they say about netmail.
    ctx.config.netmail_dir = dir.Path("netmail/");
  }

  void Filter(const std::string& name, const std::string& bytes) {
    dir.Write("mail/" + name, bytes);
    ctx.Filter(dir.Path("mail/" + name));
    // The checks read files, so pending changes must be committed and buffered output flushed
    // before Filter returns.
    EXPECT_TRUE(ctx.pending.Commit(host).ok());
    ctx.record.output.Flush();
  }

  // Reads the file again at each call and drops the 19 characters of time and tag from each line,
  // so tests compare the message text, including its two leading blanks.
  std::vector<std::string> Log() {
    std::vector<std::string> lines;
    std::string text = dir.Read("prog/JUNKSIFT.LOG");
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(text.substr(start + 19, end - start - 19));
    }
    return lines;
  }
  // The whole line must be equal, not just contain the text: "  Keyword      : KILLFROM" is not
  // found if anything follows the keyword.
  bool Logged(const std::string& line) {
    const std::vector<std::string> log = Log();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  // The log grows through a test, so this counts the lines of every Filter call so far; take a
  // difference to get those of one call.
  size_t CountLogged(const std::string& line) {
    const std::vector<std::string> log = Log();
    return static_cast<size_t>(std::count(log.begin(), log.end(), line));
  }
  // A returned netmail is one file in the netmail directory, so the number of entries is the
  // number of returns.
  size_t Returned() {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path("netmail"))) {
      (void)entry;
      ++n;
    }
    return n;
  }

  testing::TempDir dir;
  testing::FaultHost host;
  testing::TestRun ctx;
};

TEST_F(AddressAllowFilterTest, KillAddrRemovesFilesAndNamesTheRule) {
  Configure({"KILLADDR E 2:5020/*", "KILLTOADDR N 2:236/200"});
  const PktMessage ham = Echo("RU.TALK", "Friend", "2:5030/1");
  const PktMessage from_net = Echo("RU.TALK", "Friend", "2:5020/7");
  const PktMessage to_us = Netmail("Somebody", 5030, 1, "Hi\r");
  Filter("a.pkt", MakePacket({ham, from_net, to_us}));

  // Equality with a packet built from the ham alone shows that header, terminator and the message
  // left behind are intact, byte for byte.
  EXPECT_EQ(dir.Read("mail/a.pkt"), MakePacket({ham}));
  EXPECT_EQ(ctx.record.counters.spam_count, 2);
  EXPECT_TRUE(dir.Exists("prog/SPAMMED/00000001.PKT"));
  EXPECT_TRUE(dir.Exists("prog/SPAMMED/00000002.PKT"));
  EXPECT_NE(dir.Read("prog/SPAMMED/REPACK.SH").find("00000002.PKT"), std::string::npos);
  // Messages are numbered by their place in the packet as it arrived: removing message 2 does not
  // turn message 3 into 2.
  EXPECT_TRUE(Logged("  " + dir.Path("mail/a.pkt") + " : Deleted message 2"));
  EXPECT_TRUE(Logged("  Keyword      : KILLADDR \"2:5020/*\" (line 1)"));
  EXPECT_TRUE(Logged("  " + dir.Path("mail/a.pkt") + " : Deleted message 3"));
  EXPECT_TRUE(Logged("  Keyword      : KILLTOADDR \"2:236/200\" (line 2)"));
}

TEST_F(AddressAllowFilterTest, AllowRulesBeatEveryKillRuleAndAreLogged) {
  // Message 1 falls under the kludge rule and KILLADDR 2:*, and is saved by its address. Message 2
  // comes from 1:1/1, outside 2:*, so KILLFROM alone hits it, and KEEPFROM saves it although
  // written in lower case.
  Configure({"KILLFROM B Spammer", "KILLKLUDGE B MSGID: 2:5020/7 1234abcd", "KILLADDR B 2:*",
             "KEEPADDR 2:5020/7", "KEEPFROM spammer"});
  const PktMessage by_kludge = Echo("RU.TALK", "Somebody", "2:5020/7");
  const PktMessage by_name = Echo("RU.TALK", "Spammer", "1:1/1");
  const std::string pkt = MakePacket({by_kludge, by_name});
  Filter("a.pkt", pkt);

  EXPECT_EQ(dir.Read("mail/a.pkt"), pkt);
  EXPECT_EQ(ctx.record.counters.spam_count, 0);
  EXPECT_FALSE(ctx.bundle_changed);
  EXPECT_FALSE(dir.Exists("prog/SPAMMED/00000001.PKT"));
  EXPECT_FALSE(dir.Exists("prog/SPAMMED/REPACK.SH"));
  const std::vector<std::string> log = Log();
  const auto first =
      std::find(log.begin(), log.end(), "  " + dir.Path("mail/a.pkt") + " : Kept message 1");
  ASSERT_NE(first, log.end());
  // The reasons follow the Kept line directly, one line for each rule that matched, so they are
  // checked by position. The address rule shows its line number, the kludge rule does not.
  EXPECT_EQ(first[1], "  Keyword      : KLUDGEKILL \"MSGID: 2:5020/7 1234abcd\"");
  EXPECT_EQ(first[2], "  Keyword      : KILLADDR \"2:*\" (line 3)");
  EXPECT_TRUE(Logged("  Action       : Kept by KEEPADDR \"2:5020/7\" (line 4)"));
  EXPECT_TRUE(Logged("  " + dir.Path("mail/a.pkt") + " : Kept message 2"));
  EXPECT_TRUE(Logged("  Keyword      : KILLFROM"));
  EXPECT_TRUE(Logged("  Action       : Kept by KEEPFROM \"spammer\" (line 5)"));
}

TEST_F(AddressAllowFilterTest, AKeepAreaAreaIsNotTested) {
  Configure({"KILLFROM B Spammer", "KILLADDR B *", "KEEPAREA LOCAL.*"});
  // The sender and KILLADDR * would both condemn this message. The area mask matches despite the
  // different case, and the missing Kept line shows that no rule was tried, unlike with the other
  // allow rules.
  const PktMessage local = Echo("local.chat", "Spammer", "2:5020/7");
  const PktMessage elsewhere = Echo("RU.TALK", "Somebody", "2:5020/7");
  Filter("a.pkt", MakePacket({local, elsewhere}));
  EXPECT_EQ(dir.Read("mail/a.pkt"), MakePacket({local}));
  EXPECT_FALSE(Logged("  " + dir.Path("mail/a.pkt") + " : Kept message 1"));
  EXPECT_TRUE(Logged("  " + dir.Path("mail/a.pkt") + " : Deleted message 2"));
}

// Fifty forged netmails from one node: the first RETURNLIMIT are
// answered, each of the rest is logged as not returned.
TEST_F(AddressAllowFilterTest, ReturnsStopAtTheLimitPerNode) {
  for (const int limit : {3, 5}) {
    SCOPED_TRACE(limit);
    // Without emptying the directory the second round would count the first round's files too: 3 +
    // 5 = 8 instead of 5.
    std::filesystem::remove_all(dir.Path("netmail"));
    dir.MakeDir("netmail");
    Configure({"ADDRESS 2:236/200", "NETRETURN", "KILLSUBJECT N Buy now",
               "RETURNLIMIT " + std::to_string(limit)});
    // The guard keeps its count per node across packets. Left in place, the three returns of the
    // first round would use up part of the second round's limit of 5.
    ctx.record.return_guard.reset();  // a new run
    std::vector<PktMessage> forged;
    for (int i = 0; i < 50; ++i) {
      PktMessage m = Netmail("Forger", 666, 13, "Cheap pills\r");
      m.subject = "Buy now";
      forged.push_back(m);
    }
    const size_t before =
        CountLogged("  Action       : Netmail not returned, return limit reached for that node");
    Filter("forged" + std::to_string(limit) + ".pkt", MakePacket(forged));
    // Of 50 messages, limit 3 gives 3 files and 47 refusals in the log, limit 5 gives 5 and 45.
    // The refusals are counted against the number before the packet, because both rounds write to
    // one log.
    EXPECT_EQ(Returned(), static_cast<size_t>(limit));
    EXPECT_EQ(
        CountLogged("  Action       : Netmail not returned, return limit reached for that node") -
            before,
        50u - static_cast<size_t>(limit));
  }
}

TEST_F(AddressAllowFilterTest, NoReturnToRobotsOurselvesUnknownOriginsOrReturns) {
  // All five messages contain "pills" and are killed, so what differs is whether a return is
  // allowed. The first four each meet one ground for refusal.
  Configure({"ADDRESS 2:236/200", "AKA 2:236/201", "NETRETURN", "KILLTEXT N pills"});
  PktMessage robot = Netmail("Mailer-Daemon", 5030, 1, "pills\r");
  // This sender is the AKA, not the main address, so the refusal must cover every address
  // configured for the system.
  PktMessage ours = Netmail("Sysop", 236, 201, "pills\r");
  // The INTL line has "garbage" in place of the origin address, and that outweighs the usable net
  // and node in the packet's own fields.
  PktMessage unknown = Netmail("Somebody", 5030, 1, "\x01INTL 2:236/200 garbage\rpills\r");
  PktMessage a_return = Netmail("Somebody", 5030, 1, "pills\r--- Junksift 1.5\r");
  // The control case: the same node and text with no ground for refusal, which accounts for the
  // single return expected below.
  PktMessage stranger = Netmail("Somebody", 5030, 1, "pills\r");
  Filter("a.pkt", MakePacket({robot, ours, unknown, a_return, stranger}));
  EXPECT_EQ(Returned(), 1u);
  for (const char* why : {"sender is a mail robot", "origin is an address of this system",
                          "origin address unknown", "message is itself a returned netmail"}) {
    EXPECT_TRUE(Logged(std::string("  Action       : Netmail not returned, ") + why)) << why;
  }
  EXPECT_EQ(CountLogged("  Action       : Netmail was returned"), 1u);
}

}  // namespace
}  // namespace js
