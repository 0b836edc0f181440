// FilterPacket over real files: the removal block, the spam archive, the
// rewritten packet byte for byte, skipped packets, the speaker, and the
// fatal paths, after which no message may be missing.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "filter/filter_packet.h"
#include "filter/inbound.h"
#include "rules/rules.h"
#include "support/number_text.h"
#include "testing/fault_host.h"
#include "testing/packet_builder.h"
#include "testing/temp_dir.h"
#include "testing/test_run.h"

namespace js {
namespace {

using testing::MakePacket;
using testing::PackedMessageBytes;
using testing::PacketHeaderBytes;
using testing::PktMessage;

const std::string kDashes = "  " + std::string(58, '-');
const std::string kTerminator("\0\0", 2);

PktMessage Ham(const std::string& text = "Hello world\r") {
  PktMessage m;
  m.from = "Friend";
  m.text = text;
  return m;
}

PktMessage Spam(const std::string& subject = "Buy now") {
  PktMessage m;
  m.from = "Spammer";
  m.subject = subject;
  m.text = "AREA:TEST.ECHO\r\x01MSGID: 2:236/100 1\r\x01PID: X\rCheap pills\r";
  return m;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

class FilterTest : public ::testing::Test {
 protected:
  FilterTest() : ctx(host) {
    host.SetClock({1997, 3, 5, 14, 5, 9, 0});
    ctx.LayOutHome(dir);
    host.SetProgramDir(ctx.home_dir);
    EXPECT_TRUE(ctx.record.output.OpenLog(dir.Path("prog/JUNKSIFT.LOG")).ok());
    ctx.record.output.CreateReport(dir.Path("prog/REPORT.TXT"));
    ctx.config.kill_from.push_back({kScopeBoth, "SPAMMER"});
  }

  // Writes the packet into the mail directory, filters it and commits the
  // rewrite, as the walk does before anything reads the packet again.
  void Filter(const std::string& name, const std::string& bytes, int archive_type = 0,
              const std::string& archive = "") {
    dir.Write("mail/" + name, bytes);
    const std::string path = dir.Path("mail/" + name);
    ctx.Filter(path, archive_type, archive);
    if (ctx.Inbound().on()) {  // as the walk does
      bool moved = false;
      EXPECT_TRUE(ctx.Inbound().HandOverPacket(host, ctx.record, ctx.pending, path, &moved).ok());
    }
    EXPECT_TRUE(ctx.pending.Commit(host).ok());
    ctx.record.output.Flush();
  }

  // The log lines without their time prefix.
  std::vector<std::string> Log() {
    std::vector<std::string> lines;
    for (const std::string& line : SplitLines(dir.Read("prog/JUNKSIFT.LOG"))) {
      lines.push_back(line.substr(19));
    }
    return lines;
  }
  std::string Spammed(const std::string& name) { return dir.Read("prog/SPAMMED/" + name); }

  // Sets up run, a run of its own over this fixture's directories and
  // rules, logging to prog/CASE.LOG.
  void SetUpRun(testing::TestRun& run) {
    run.home_dir = ctx.home_dir;
    run.work_dir = ctx.work_dir;
    run.config = ctx.config;
    EXPECT_TRUE(run.record.output.OpenLog(dir.Path("prog/CASE.LOG")).ok());
  }

  testing::TempDir dir;
  testing::FaultHost host;
  testing::TestRun ctx;
};

TEST_F(FilterTest, RemovesAMatchWithItsBlockSpamPacketAndRepackEntries) {
  const std::vector<PktMessage> ms = {Ham(), Spam(), Ham("Bye\r")};
  const std::string header = PacketHeaderBytes();
  const std::string pkt = MakePacket(ms);
  Filter("a.pkt", pkt);
  const std::string name = dir.Path("mail/a.pkt");

  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 13u);
  EXPECT_EQ(log[0], "  a.pkt 2:236/100 -> 2:236/200" + std::string(7, ' ') + "   3msg" +
                        RightAlignNumber(int32_t(pkt.size()), 8) + "b");
  const std::vector<std::string> block = {
      kDashes,
      "  " + name + " : Deleted message 2",
      "  Keyword      : KILLFROM",
      "  Area         : TEST.ECHO",
      "  Written      : 05 Mar 97  14:05:09",
      "  From         : Spammer",
      "  To           : All",
      "  Subject      : Buy now",
      "  Kludge       : MSGID: 2:236/100 1",
      "  Kludge       : PID: X",
      "  Moved to     : SPAMMED/00000001.PKT",
      kDashes,
  };
  EXPECT_EQ(std::vector<std::string>(log.begin() + 1, log.end()), block);
  EXPECT_EQ(dir.Read("prog/REPORT.TXT"),
            "\r\n"
            "   Area         : TEST.ECHO\r\n"
            "   Written      : 05 Mar 97  14:05:09\r\n"
            "   From         : Spammer\r\n"
            "   To           : All\r\n"
            "   Subject      : Buy now\r\n");

  EXPECT_EQ(dir.Read("mail/a.pkt"),
            header + PackedMessageBytes(ms[0]) + PackedMessageBytes(ms[2]) + kTerminator);
  EXPECT_EQ(Spammed("00000001.PKT"), header + PackedMessageBytes(ms[1]) + kTerminator);
  EXPECT_FALSE(dir.Exists("prog/TMP/JUNKSIFT.TMP"));

  const std::string bat = Spammed("REPACK.BAT");
  EXPECT_EQ(bat.rfind("@ECHO OFF\r\n", 0), 0u);
  EXPECT_NE(bat.find("\r\n:MSG1\r\nIF NOT .%1==.1 GOTO MSG2\r\n"), std::string::npos);
  EXPECT_NE(bat.find("ECHO - Extracted  :  5-Mar-1997 14:05:09 \r\n"), std::string::npos);
  EXPECT_NE(bat.find("ECHO - Address    : 2:236/100 -* 2:236/200       \r\n"),
            std::string::npos);
  EXPECT_NE(bat.find("ECHO Copy 00000001.PKT to your inbound and toss mail\r\n\r\n:MSG2\r\n"),
            std::string::npos);
  EXPECT_TRUE(dir.Exists("prog/SPAMMED/REPACK.SH"));

  EXPECT_EQ(ctx.record.counters.packet_count, 1);
  EXPECT_EQ(ctx.record.counters.packet_bytes, int32_t(pkt.size()));
  EXPECT_EQ(ctx.record.counters.message_count, 3);
  EXPECT_EQ(ctx.record.counters.spam_count, 1);
  EXPECT_EQ(ctx.spam.highest_number, 1);
  EXPECT_TRUE(ctx.bundle_changed);
}

// Which messages leave the packet decides where the terminator comes from;
// kept and filed copies of a message larger than any buffer are complete.
TEST_F(FilterTest, RewrittenPacketsAndSpamPacketsByteForByte) {
  const PktMessage big_ham = Ham(std::string(70000, 'h') + "\r");
  const PktMessage big_spam = Spam(std::string(20, 'B'));
  PktMessage big_spam_text = big_spam;
  big_spam_text.text += std::string(70000, 's');
  struct Case {
    const char* name;
    std::vector<PktMessage> messages;
    std::string after;  // what follows the last message in the file
  };
  const std::vector<Case> cases = {
      {"middle", {Ham(), Spam(), big_ham}, kTerminator},
      {"last", {big_ham, Ham(), Spam()}, kTerminator},
      {"first and last", {Spam(), big_ham, big_spam_text}, kTerminator},
      {"all", {Spam(), big_spam_text}, kTerminator},
      {"only", {Spam()}, kTerminator},
      {"bytes after the terminator stay", {Ham(), Spam()}, kTerminator + "TAIL"},
      {"missing terminator", {Ham(), Spam()}, ""},
  };
  const std::string header = PacketHeaderBytes({2, 236, 100, 5}, {2, 236, 200, 0});
  int file = 0;
  for (const Case& c : cases) {
    std::string pkt = header;
    std::string kept = header;
    std::vector<std::string> filed;
    for (const PktMessage& m : c.messages) {
      pkt += PackedMessageBytes(m);
      if (m.from == "Spammer") filed.push_back(header + PackedMessageBytes(m) + kTerminator);
      else kept += PackedMessageBytes(m);
    }
    pkt += c.after;
    kept += kTerminator + (c.after.size() > 2 ? c.after.substr(2) : "");
    const std::string name = "p" + std::to_string(file) + ".pkt";
    Filter(name, MakePacket({}, false, pkt));
    EXPECT_EQ(dir.Read("mail/" + name), kept) << c.name;
    for (const std::string& expected : filed) {
      EXPECT_EQ(Spammed(ZeroPadNumber(++file, 8) + ".PKT"), expected) << c.name;
    }
  }
  EXPECT_EQ(ctx.spam.highest_number, file);
}

// A packet too large to be read at once goes through the read window:
// messages larger than the window are indexed, filed and kept whole.
TEST_F(FilterTest, PacketsLargerThanTheReadWindow) {
  const PktMessage big_ham = Ham(std::string(3 << 20, 'h') + "\r");
  PktMessage big_spam = Spam();
  big_spam.text += std::string(5 << 20, 's');
  const std::vector<PktMessage> ms = {big_ham, Ham(), big_spam, Spam("small"), Ham("Bye\r")};
  Filter("big.pkt", MakePacket(ms));
  const std::string header = PacketHeaderBytes();
  EXPECT_TRUE(dir.Read("mail/big.pkt") == header + PackedMessageBytes(ms[0]) +
                                              PackedMessageBytes(ms[1]) +
                                              PackedMessageBytes(ms[4]) + kTerminator);
  EXPECT_TRUE(Spammed("00000001.PKT") == header + PackedMessageBytes(ms[2]) + kTerminator);
  EXPECT_TRUE(Spammed("00000002.PKT") == header + PackedMessageBytes(ms[3]) + kTerminator);
}

// A mail robot's netmail stays in its packet and is logged as kept: not
// counted, not returned, no repack entry; a copy is filed to look at.
TEST_F(FilterTest, ProtectedSenderStaysUnlessAKludgeRuleMatched) {
  ASSERT_TRUE(IsProtectedSender("AREAFIX"));
  dir.MakeDir("netmail");
  ctx.config.netmail_dir = dir.Path("netmail/");
  ctx.config.net_return = true;
  ctx.config.sound_on = true;
  PktMessage robot = Ham("\x01PID: Robot 1.0\rYour areas\r");
  robot.from = "AreaFix";
  ctx.config.kill_from.push_back({kScopeBoth, "AREAFIX"});
  const std::string pkt = MakePacket({Ham(), robot});
  Filter("robot.pkt", pkt);
  EXPECT_EQ(dir.Read("mail/robot.pkt"), pkt);
  EXPECT_EQ(Spammed("00000001.PKT"), PacketHeaderBytes() + PackedMessageBytes(robot) + kTerminator);
  EXPECT_EQ(ctx.record.counters.spam_count, 0);
  EXPECT_FALSE(ctx.bundle_changed);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path("netmail")));
  EXPECT_FALSE(dir.Exists("prog/SPAMMED/REPACK.BAT"));
  EXPECT_FALSE(dir.Exists("prog/SPAMMED/REPACK.SH"));
  EXPECT_TRUE(host.tones().empty());
  std::vector<std::string> log = Log();
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[2], "  " + dir.Path("mail/robot.pkt") + " : Kept message 2");
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
            (std::vector<std::string>{"  Copied to    : SPAMMED/00000001.PKT",
                                      "  Action       : Kept, protected sender", kDashes}));
  EXPECT_NE(dir.Read("prog/REPORT.TXT").find("   Action       : Kept, protected sender\r\n"),
            std::string::npos);

  ctx.config.kill_kludge.push_back({kScopeBoth, "PID: ROBOT 1.0"});
  Filter("robot2.pkt", pkt);
  EXPECT_EQ(dir.Read("mail/robot2.pkt"), MakePacket({Ham()}));
  EXPECT_EQ(ctx.record.counters.spam_count, 1);
  EXPECT_TRUE(ctx.bundle_changed);
  // Removed, but a robot is never answered.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path("netmail")));
  EXPECT_NE(Spammed("REPACK.BAT").find("IF NOT .%1==.2 GOTO MSG3"), std::string::npos);
  log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "  " + dir.Path("mail/robot2.pkt") + " : Deleted message 2"),
            log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "  Keyword      : KILLFROM"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "  Keyword      : KLUDGEKILL \"PID: Robot 1.0\""),
            log.end());
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "  Action       : Netmail not returned, sender is a mail robot"),
            log.end());
}

// A stale HIGHEST.DAT must never let a new spam packet overwrite an old one.
TEST_F(FilterTest, TakenSpamNumbersAreSkipped) {
  dir.Write("prog/SPAMMED/00000001.PKT", "old one");
  dir.Write("prog/SPAMMED/00000002.PKT", "old two");
  const std::string old_bat = "@ECHO OFF\r\nCLS\r\n";
  dir.Write("prog/SPAMMED/REPACK.BAT", old_bat);
  Filter("a.pkt", MakePacket({Spam(), Spam("again")}));
  EXPECT_EQ(Spammed("00000001.PKT"), "old one");
  EXPECT_EQ(Spammed("00000002.PKT"), "old two");
  EXPECT_TRUE(dir.Exists("prog/SPAMMED/00000003.PKT"));
  EXPECT_TRUE(dir.Exists("prog/SPAMMED/00000004.PKT"));
  EXPECT_EQ(ctx.spam.highest_number, 4);
  const std::vector<std::string> log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "  Moved to     : SPAMMED/00000003.PKT"), log.end());
  const std::string bat = Spammed("REPACK.BAT");
  EXPECT_EQ(bat.rfind(old_bat + "IF NOT .%1==.3 GOTO MSG4\r\n", 0), 0u);
  EXPECT_NE(bat.find(":MSG4\r\nIF NOT .%1==.4 GOTO MSG5\r\n"), std::string::npos);
}

TEST_F(FilterTest, SkippedPacketsStayUntouchedAndGoOverInInboundMode) {
  struct Case {
    std::string bytes;
    int32_t count;
    std::string line;
  } cases[] = {
      {PacketHeaderBytes(), 0, "! No messages in PKTfile, skipping"},
      {PacketHeaderBytes() + "no message here", 0, "! No messages in PKTfile, skipping"},
  };
  ctx.config.inbound_mode = true;
  dir.MakeDir("inbound");
  ctx.config.inbound_dir = dir.Path("inbound/");
  int32_t packets = 0, bytes = 0;
  for (const Case& c : cases) {
    Filter("skip.pkt", c.bytes);
    ++packets;
    bytes += int32_t(c.bytes.size());
    const std::vector<std::string> log = Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2].substr(0, 12), "  skip.pkt 2");
    EXPECT_EQ(log[log.size() - 2].substr(40, 7), RightAlignNumber(c.count, 4) + "msg");
    EXPECT_EQ(log.back(), c.line);
    // Handed over unfiltered, as it came.
    EXPECT_FALSE(dir.Exists("mail/skip.pkt")) << c.line;
    EXPECT_EQ(dir.Read("inbound/skip.pkt"), c.bytes) << c.line;
    std::filesystem::remove(dir.Path("inbound/skip.pkt"));
  }
  EXPECT_EQ(ctx.record.counters.packet_count, packets);
  EXPECT_EQ(ctx.record.counters.packet_bytes, bytes);
  EXPECT_EQ(ctx.record.counters.message_count, 0);
  EXPECT_EQ(ctx.record.counters.spam_count, 0);
  EXPECT_FALSE(dir.Exists("prog/SPAMMED/00000001.PKT"));
}

// Thousands of messages in one packet are filtered like a few.
TEST_F(FilterTest, APacketOfThreeThousandMessagesIsFiltered) {
  std::vector<PktMessage> all, kept;
  for (int i = 0; i < 3000; ++i) {
    const PktMessage m = i % 3 == 0 ? Spam() : Ham("Message " + std::to_string(i) + "\r");
    all.push_back(m);
    if (i % 3 != 0) kept.push_back(m);
  }
  Filter("big.pkt", MakePacket(all));
  EXPECT_EQ(dir.Read("mail/big.pkt"), MakePacket(kept));
  EXPECT_EQ(ctx.record.counters.message_count, 3000);
  EXPECT_EQ(ctx.record.counters.spam_count, 1000);
  EXPECT_TRUE(dir.Exists("prog/SPAMMED/00001000.PKT"));
}

// A packet whose structure breaks off is filtered up to the break; from
// the break on its bytes stay as they were, spam behind the break included.
TEST_F(FilterTest, DamagedPacketsAreFilteredUpToTheBreak) {
  const std::string header = PacketHeaderBytes();
  const std::string ham = PackedMessageBytes(Ham()), spam = PackedMessageBytes(Spam());
  const std::string cut_spam = spam.substr(0, spam.size() - 9);
  struct Case {
    const char* name;
    std::string damage;  // what follows the well-formed Ham, Spam, Ham
    std::string kept_damage;
  } cases[] = {
      {"junk instead of the terminator", "XY", "XY"},
      {"cut inside the next message", cut_spam, cut_spam},
      {"junk, then more messages", "JUNK" + spam + ham + kTerminator,
       "JUNK" + spam + ham + kTerminator},
      {"flipped type word", "" + spam.substr(1) + kTerminator,
       "" + spam.substr(1) + kTerminator},
  };
  ctx.config.inbound_mode = true;
  dir.MakeDir("inbound");
  ctx.config.inbound_dir = dir.Path("inbound/");
  int32_t filed = 0;
  for (const Case& c : cases) {
    const std::string pkt = header + ham + spam + ham + c.damage;
    Filter("dmg.pkt", pkt);
    EXPECT_EQ(dir.Read("inbound/dmg.pkt"), header + ham + ham + c.kept_damage) << c.name;
    std::filesystem::remove(dir.Path("inbound/dmg.pkt"));
    EXPECT_EQ(Spammed(ZeroPadNumber(++filed, 8) + ".PKT"), header + spam + kTerminator)
        << c.name;
    const std::vector<std::string> log = Log();
    EXPECT_NE(log[log.size() - 14].find("   3msg"), std::string::npos) << c.name;
    EXPECT_EQ(log[log.size() - 13],
              "! Damaged PKT-file at offset " + std::to_string(pkt.size() - c.damage.size()) +
                  ": filtered 3 messages before it, kept the rest as it is: dmg.pkt")
        << c.name;
  }
  EXPECT_EQ(ctx.record.counters.message_count, 12);
  EXPECT_EQ(ctx.record.counters.spam_count, 4);
  EXPECT_TRUE(ctx.record.outcome.mail_left());  // the run ends with status 4

  // Without spam before the break, the packet is not rewritten at all;
  // a break right after the header leaves nothing to filter.
  for (const std::string& pkt : {header + ham + "XY", header + cut_spam}) {
    Filter("dmg.pkt", pkt);
    EXPECT_EQ(dir.Read("inbound/dmg.pkt"), pkt);
    std::filesystem::remove(dir.Path("inbound/dmg.pkt"));
  }
  EXPECT_EQ(Log().back(),
            "! Damaged PKT-file at offset 58: filtered 0 messages before it, kept the rest as "
            "it is: dmg.pkt");
  EXPECT_EQ(ctx.record.counters.spam_count, 4);
}

TEST_F(FilterTest, FilteredPacketGoesToTheInboundInInboundMode) {
  ctx.config.inbound_mode = true;
  dir.MakeDir("inbound");
  ctx.config.inbound_dir = dir.Path("inbound/");
  Filter("in.pkt", MakePacket({Ham(), Spam()}));
  EXPECT_EQ(dir.Read("inbound/in.pkt"), MakePacket({Ham()}));
  EXPECT_FALSE(dir.Exists("mail/in.pkt"));
}

TEST_F(FilterTest, SweepForTheFirstMatchOfTheRunThenShortTones) {
  ctx.config.sound_on = true;
  Filter("a.pkt", MakePacket({Spam(), Ham()}));
  Filter("b.pkt", MakePacket({Spam()}));
  const auto& tones = host.tones();
  ASSERT_EQ(tones.size(), 2u * 401 + 1);
  EXPECT_EQ(tones[0], std::make_pair(800, 2));
  EXPECT_EQ(tones[1], std::make_pair(700, 2));
  EXPECT_EQ(tones[800], std::make_pair(1200, 2));
  EXPECT_EQ(tones[801], std::make_pair(300, 2));
  EXPECT_EQ(tones[802], std::make_pair(262, 50));
  EXPECT_EQ(host.silences(), 2);
  EXPECT_TRUE(host.break_checking());
  EXPECT_TRUE(ctx.record.alarm_sounded);
}

TEST_F(FilterTest, SilentWithoutSoundOn) {
  Filter("a.pkt", MakePacket({Spam()}));
  EXPECT_TRUE(host.tones().empty());
  EXPECT_FALSE(ctx.record.alarm_sounded);
}

// A host on which the mail directory lies on another file system than the
// work directory; it records where files are created.
class OtherFileSystemHost : public testing::FaultHost {
 public:
  bool SameFileSystem(const std::string&, const std::string&) override { return false; }
  Status OpenFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    if (mode == OpenMode::kCreate) created.push_back(path);
    return FaultHost::OpenFile(path, mode, file);
  }
  std::vector<std::string> created;
};

TEST(FilterOtherFileSystem, TemporaryPacketIsWrittenBesideThePacket) {
  testing::TempDir dir;
  OtherFileSystemHost host;
  testing::TestRun ctx(host);
  dir.MakeDir("prog/SPAMMED");
  dir.MakeDir("prog/TMP");
  ctx.home_dir = dir.Path("prog/");
  ctx.work_dir = dir.Path("prog/TMP/");
  ctx.config.kill_from.push_back({kScopeBoth, "SPAMMER"});
  dir.Write("mail/x.pkt", MakePacket({Ham(), Spam()}));
  ctx.Filter(dir.Path("mail/x.pkt"), 0, "");
  EXPECT_TRUE(ctx.pending.Commit(host).ok());
  EXPECT_EQ(dir.Read("mail/x.pkt"), MakePacket({Ham()}));
  EXPECT_EQ(host.created, std::vector<std::string>{dir.Path("mail/JUNKSIFT.TMP")});
  EXPECT_FALSE(dir.Exists("mail/JUNKSIFT.TMP"));
}

// A packet that cannot be read, or whose rewrite cannot be written or put
// in place, is left as it is with one line naming it and why; what was
// filed of it is withdrawn, so log, report, counts and spam archive agree
// with the mail, and the run goes on (status 4).
TEST_F(FilterTest, MailThatCannotBeChangedIsLeftAsItIs) {
  struct Case {
    const char* name;
    std::function<void(testing::FaultHost&)> fault;
    const char* line;  // in the log, before the packet's path
    bool queued;       // its repack entries were written before the failure
  };
  const std::vector<Case> cases = {
      {"packet may not be changed",
       [](testing::FaultHost& h) { h.FailOpen("mail/f.pkt", kDosAccessDenied); },
       "! Packet left as it is (Access denied): ", false},
      {"packet unreadable", [](testing::FaultHost& h) { h.FailReads("mail/", kDosReadFault); },
       "! Packet left as it is (Read error): ", false},
      {"disk full writing JUNKSIFT.TMP",
       [](testing::FaultHost& h) { h.DiskFullAfter("JUNKSIFT.TMP", 100); },
       "! Packet left as it is, 1 messages stay in it (Write error or disk full): ", false},
      {"rename refused", [](testing::FaultHost& h) { h.FailRename("JUNKSIFT.TMP"); },
       "! Packet left as it is, 1 messages stay in it (Access denied): ", true},
  };
  const std::string pkt = MakePacket({Ham(), Spam(), Ham("Bye\r")});
  for (const Case& c : cases) {
    testing::FaultHost fault_host;
    testing::TestRun run(fault_host);
    std::filesystem::remove_all(dir.Path("prog/SPAMMED"));
    dir.MakeDir("prog/SPAMMED");
    std::filesystem::remove(dir.Path("prog/CASE.LOG"));
    SetUpRun(run);
    dir.Write("mail/f.pkt", pkt);
    c.fault(fault_host);
    run.Filter(dir.Path("mail/f.pkt"), 0, "");
    EXPECT_TRUE(run.pending.Commit(fault_host).ok());
    run.record.output.CloseLog();

    EXPECT_EQ(dir.Read("mail/f.pkt"), pkt) << c.name;
    EXPECT_FALSE(dir.Exists("prog/TMP/JUNKSIFT.TMP")) << c.name;
    EXPECT_FALSE(dir.Exists("prog/SPAMMED/00000001.PKT")) << c.name;
    EXPECT_EQ(dir.Exists("prog/SPAMMED/REPACK.SH"), c.queued) << c.name;
    EXPECT_EQ(run.record.counters.spam_count, 0) << c.name;
    EXPECT_EQ(run.record.outcome.ExitStatus(0), kExitMailLeft) << c.name;
    const std::string log = dir.Read("prog/CASE.LOG");
    EXPECT_NE(log.find(c.line + dir.Path("mail/f.pkt")), std::string::npos) << c.name << log;
  }
}

// A run stopped at any step of filing (SIGKILL, or a packet that could not
// be replaced), then run again over the packet it left whole: every removed
// message lies in the spam archive exactly once (identical messages of the
// packet once each), under the number it was given first when that file is
// missing or cut short, and the scripts name it once, except after a kill
// between the scripts and the index's "entered" records.  A number that
// holds other bytes is never overwritten.
TEST_F(FilterTest, RerunsFileEachRemovedMessageOnce) {
  using Fault = std::function<void(testing::FaultHost&)>;
  struct Case {
    const char* name;
    Fault fault;                       // on the first run
    bool killed;                       // the first run dies of it
    std::function<void()> tamper;      // with the archive, before the rerun
    int entries;                       // in REPACK.SH after the rerun
    std::vector<int32_t> numbers;      // of the three filings after the rerun
  };
  const auto kill_at = [](const char* part, int nth) -> Fault {
    return [=](testing::FaultHost& h) { h.KillAtWrite(part, nth); };
  };
  const Fault kill_at_rename = [](testing::FaultHost& h) { h.KillAtRename("mail/f.pkt"); };
  const std::function<void()> as_left = [] {};
  const std::vector<Case> cases = {
      {"before the first index record", kill_at("FILED.DAT", 1), true, as_left, 3, {2, 3, 4}},
      {"before the first spam packet's bytes", kill_at("00000001.PKT", 1), true, as_left, 3,
       {1, 2, 3}},
      {"within the large spam packet", kill_at("00000003.PKT", 2), true, as_left, 3, {1, 2, 3}},
      {"before the scripts", kill_at("REPACK.BAT", 1), true, as_left, 3, {1, 2, 3}},
      {"before the entered records", kill_at("FILED.DAT", 4), true, as_left, 6, {1, 2, 3}},
      {"instead of the packet's rename", kill_at_rename, true, as_left, 3, {1, 2, 3}},
      {"packet left as it was, copies withdrawn",
       [](testing::FaultHost& h) { h.FailRename("JUNKSIFT.TMP"); }, false, as_left, 3,
       {1, 2, 3}},
      {"a copy cut short", kill_at_rename, true,
       [this] { std::filesystem::resize_file(dir.Path("prog/SPAMMED/00000003.PKT"), 1000); }, 3,
       {1, 2, 3}},
      {"a number holding other bytes", kill_at_rename, true,
       [this] { dir.Write("prog/SPAMMED/00000002.PKT", "other"); }, 4, {1, 4, 3}},
  };
  PktMessage big_spam = Spam("big");
  big_spam.text += std::string(5 << 20, 's');  // beyond the read window
  const std::vector<PktMessage> ms = {Ham(), Spam("one"), Spam("one"), Ham("Bye\r"), big_spam};
  const std::string pkt = MakePacket(ms);
  const std::string kept = MakePacket({ms[0], ms[3]});
  const std::vector<std::string> filed = {
      PacketHeaderBytes() + PackedMessageBytes(ms[1]) + kTerminator,
      PacketHeaderBytes() + PackedMessageBytes(ms[2]) + kTerminator,
      PacketHeaderBytes() + PackedMessageBytes(ms[4]) + kTerminator};

  // A run of its own, as the program starts one: the index loaded first.
  const auto run_once = [&](const Fault& fault) {
    testing::FaultHost run_host;
    testing::TestRun run(run_host);
    SetUpRun(run);
    run.spam.index.Load(run_host, ctx.home_dir + "SPAMMED/FILED.DAT");
    fault(run_host);
    run.Filter(dir.Path("mail/f.pkt"), 0, "");
    EXPECT_TRUE(run.pending.Commit(run_host).ok());
    run.record.output.CloseLog();
    return run.record.counters.spam_count;
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir.Path("prog/SPAMMED"));
    dir.MakeDir("prog/SPAMMED");
    std::filesystem::remove(dir.Path("prog/CASE.LOG"));
    dir.Write("mail/f.pkt", pkt);
    if (c.killed) {
      EXPECT_EXIT(run_once(c.fault), ::testing::KilledBySignal(SIGKILL), "") << c.name;
    } else {
      run_once(c.fault);
    }
    ASSERT_EQ(dir.Read("mail/f.pkt"), pkt) << c.name;
    c.tamper();

    EXPECT_EQ(run_once([](testing::FaultHost&) {}), 3) << c.name;  // removed and counted again
    EXPECT_EQ(dir.Read("mail/f.pkt"), kept) << c.name;
    for (size_t i = 0; i < filed.size(); ++i) {
      EXPECT_EQ(Spammed(ZeroPadNumber(c.numbers[i], 8) + ".PKT"), filed[i]) << c.name << " " << i;
    }
    int copies = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path("prog/SPAMMED"))) {
      if (e.path().extension() == ".PKT" && e.file_size() > 100) ++copies;
    }
    EXPECT_EQ(copies, 3) << c.name;
    EXPECT_EQ(c.name == std::string("a number holding other bytes"),
              Spammed("00000002.PKT") == "other")
        << c.name;
    const std::string sh = Spammed("REPACK.SH");
    int entries = 0;
    for (size_t at = 0; (at = sh.find("\nif [ \"$1\" = ", at)) != std::string::npos; ++at) {
      ++entries;
    }
    EXPECT_EQ(entries, c.entries) << c.name;
  }
  // What a rerun logs for a message filed before.
  EXPECT_NE(dir.Read("prog/CASE.LOG").find("  Moved to     : SPAMMED/00000001.PKT, filed before"),
            std::string::npos);
}

// The program's own files stay fatal: the filter returns the stop
// ("Runtime error N at WHERE.") at once, with the file named in the log.
// After the shutdown's commit the packet holds every message, or, when its
// rewrite was written in full before the stop, is committed; whatever was
// filed is whole.
TEST_F(FilterTest, FatalStopsOnOwnFilesLoseNothing) {
  struct Case {
    const char* name;
    std::function<void(testing::FaultHost&, testing::TestRun&)> fault;
    int code;
    const char* where;
    const char* line;  // in the log
    bool rewritten;
    bool spam_filed;
  };
  const std::vector<Case> cases = {
      {"file system cannot be synced",
       [](testing::FaultHost& h, testing::TestRun&) { h.FailSyncFileSystem(); }, 101,
       "CommitPackets", "! Cannot sync the file system of ", false, true},
      {"disk full in the spam archive",
       [](testing::FaultHost& h, testing::TestRun&) { h.DiskFullAfter("SPAMMED/0", 70); }, 101,
       "FileSpamPacket", "! Cannot write ", false, false},
      {"REPACK.BAT cannot be written",
       [](testing::FaultHost& h, testing::TestRun&) { h.DiskFullAfter("REPACK.BAT", 10); }, 101,
       "AddRepackEntry", "/SPAMMED/REPACK.BAT: Write error or disk full", true, true},
      {"report line cannot be written",
       [this](testing::FaultHost& h, testing::TestRun& run) {
         h.DiskFullAfter("REPORT.TXT", 0);
         run.record.output.CreateReport(dir.Path("prog/REPORT.TXT"));
       },
       101, "HandleMatch", "/REPORT.TXT: Write error or disk full", false, false},
  };
  const std::string pkt = MakePacket({Ham(), Spam(), Ham("Bye\r")});
  const std::string kept = MakePacket({Ham(), Ham("Bye\r")});
  const std::string filed = PacketHeaderBytes() + PackedMessageBytes(Spam()) + kTerminator;
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir.Path("prog/SPAMMED"));
    const size_t logged = dir.Read("prog/JUNKSIFT.LOG").size();
    dir.MakeDir("prog/SPAMMED");
    dir.Write("mail/f.pkt", pkt);
    {
      testing::FaultHost faulty;  // the case's faults go with it
      testing::TestRun run(faulty);
      run.LayOutHome(dir);
      run.config = ctx.config;
      ASSERT_TRUE(run.record.output.OpenLog(dir.Path("prog/JUNKSIFT.LOG")).ok());
      c.fault(faulty, run);
      FatalStop stop;
      if (run.Filter(dir.Path("mail/f.pkt")) == PacketOutcome::kStopped) {
        stop = std::move(run.stop);
      } else {
        stop = run.pending.Commit(faulty);
      }
      EXPECT_EQ(stop.exit_status(), c.code) << c.name;
      EXPECT_EQ(stop.line(), "Runtime error 101 at " + std::string(c.where) + ".\n") << c.name;
      run.pending.CommitAtStop(faulty);  // as the run's shutdown does
      run.record.output.Flush();
    }
    EXPECT_EQ(dir.Read("mail/f.pkt"), c.rewritten ? kept : pkt) << c.name;
    EXPECT_FALSE(dir.Exists("prog/TMP/JUNKSIFT.TMP")) << c.name;
    if (c.spam_filed) {
      EXPECT_EQ(Spammed("00000001.PKT"), filed) << c.name;
    } else {
      EXPECT_FALSE(dir.Exists("prog/SPAMMED/00000001.PKT")) << c.name;
    }
    EXPECT_NE(dir.Read("prog/JUNKSIFT.LOG").find(c.line, logged), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace js
