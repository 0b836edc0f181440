// CrashMail as the independent judge: packets written by crashwrite are
// filtered, and crashmail tosses the rewritten packet and the spam packets
// without complaint, finding exactly the kept and the removed messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "filter/filter_packet.h"
#include "testing/crashmail.h"
#include "testing/fault_host.h"
#include "testing/packet_builder.h"
#include "testing/program_run.h"
#include "testing/temp_dir.h"
#include "testing/test_run.h"

namespace js {
namespace {

namespace fs = std::filesystem;
using testing::RunCommand;
using testing::ShellQuote;

bool CrashMailInstalled() { return testing::HaveCrashMail(); }

struct Written {
  std::string from;
  std::string area;  // empty: netmail
  std::string from_addr;
  size_t text_size;
};

// Tosses the packet with crashmail in a fresh set-up; returns the sender
// names of the stored messages (netmail and echo area), and crashmail's
// output in *log.
std::vector<std::string> Toss(const std::string& packet, std::string* log) {
  testing::TempDir dir;
  testing::WriteCrashMailConfig(dir, "TEST.ECHO");
  fs::copy_file(packet, dir.Path("in/" + fs::path(packet).filename().string()));
  *log = testing::CrashMailToss(dir);
  std::vector<std::string> senders;
  for (const testing::TossedMessage& m : testing::TossedMessages(dir)) {
    senders.push_back(m.area + ":" + m.bytes.substr(0, m.bytes.find('\0')) +
                      (m.bytes.size() > 100000 ? " (long)" : ""));
  }
  std::sort(senders.begin(), senders.end());
  for (const auto& e : fs::directory_iterator(dir.Path("in"))) {
    senders.push_back("left in inbound: " + e.path().filename().string());
  }
  return senders;
}

// crashmail marks warnings and errors with "!" in its log.
bool Complains(const std::string& log) {
  return log.find("\n! ") != std::string::npos || log.find("Error") != std::string::npos ||
         log.find("bad") != std::string::npos;
}

TEST(InteropCrashMail, FilteredPacketsTossCleanly) {
  if (!CrashMailInstalled()) GTEST_SKIP() << "crashmail is not installed";
  testing::TempDir dir;
  dir.MakeDir("pk");
  dir.MakeDir("prog/SPAMMED");
  dir.MakeDir("prog/TMP");
  dir.Write("short.txt", "Hello there\n");
  std::string big;
  while (big.size() < 100000) big += "A long line of text that goes on and on and on.\n";
  dir.Write("big.txt", big);

  // From 2:2/2 puts 02 00 pairs into the message heads.
  const std::vector<Written> written = {
      {"Friend", "TEST.ECHO", "2:236/100", 12},
      {"Spammer", "TEST.ECHO", "2:2/2", 12},
      {"Pen Pal", "", "2:2/2", 100000},
      {"Spammer", "", "2:236/100", 12},
      {"Friend", "", "2:236/100", 12},
      {"Spammer", "TEST.ECHO", "2:236/100", 100000},
  };
  // crashwrite writes one packet per message; join them into one packet
  // (the first one's header, every message, one terminator).
  std::string joined;
  for (size_t i = 0; i < written.size(); ++i) {
    const Written& w = written[i];
    const std::string out = dir.Path("pk/" + std::to_string(i));
    dir.MakeDir("pk/" + std::to_string(i));
    std::string cmd = "crashwrite DIR " + ShellQuote(out) + " FROMNAME " + ShellQuote(w.from) +
                      " FROMADDR " + w.from_addr + " TONAME Sysop TOADDR 2:236/200 SUBJECT Hi" +
                      " TEXT " + ShellQuote(dir.Path(w.text_size > 100 ? "big.txt" : "short.txt"));
    if (!w.area.empty()) cmd += " AREA " + w.area;
    ASSERT_EQ(RunCommand(cmd).exit_code, 0) << cmd;
    auto it = fs::directory_iterator(out);
    ASSERT_NE(it, fs::directory_iterator());
    const std::string pkt = testing::TempDir::ReadFile(it->path().string());
    ASSERT_EQ(pkt.substr(pkt.size() - 2), std::string(2, '\0'));
    if (joined.empty()) joined = pkt.substr(0, 58);
    joined += pkt.substr(58, pkt.size() - 60);
  }
  joined += std::string(2, '\0');
  dir.Write("mail/22b3e600.pkt", joined);

  std::string log;
  // The joined packet as crashwrite's messages stand: crashmail takes all.
  EXPECT_EQ(Toss(dir.Path("mail/22b3e600.pkt"), &log).size(), written.size()) << log;

  testing::FaultHost host;
  testing::TestRun ctx(host);
  ctx.home_dir = dir.Path("prog/");
  ctx.work_dir = dir.Path("prog/TMP/");
  ctx.config.kill_from.push_back({kScopeBoth, "SPAMMER"});
  ctx.Filter(dir.Path("mail/22b3e600.pkt"), 0, "");
  EXPECT_TRUE(ctx.pending.Commit(host).ok());
  ASSERT_EQ(ctx.record.counters.message_count, 6);
  ASSERT_EQ(ctx.record.counters.spam_count, 3);

  const std::vector<std::string> kept = {"msg/echo:Friend", "msg/net:Friend",
                                         "msg/net:Pen Pal (long)"};
  EXPECT_EQ(Toss(dir.Path("mail/22b3e600.pkt"), &log), kept) << log;
  EXPECT_FALSE(Complains(log)) << log;

  const std::vector<std::string> removed[] = {
      {"msg/echo:Spammer"}, {"msg/net:Spammer"}, {"msg/echo:Spammer (long)"}};
  for (int n = 1; n <= 3; ++n) {
    const std::string spam = dir.Path("prog/SPAMMED/0000000" + std::to_string(n) + ".PKT");
    EXPECT_EQ(Toss(spam, &log), removed[n - 1]) << log;
    EXPECT_FALSE(Complains(log)) << log;
  }
}

// A damaged packet: crashmail tosses what it tossed before, without the
// spam in front of the break, and sets the packet aside as bad both times.
TEST(InteropCrashMail, DamagedPacketTossesAsBeforeWithoutTheSpam) {
  if (!CrashMailInstalled()) GTEST_SKIP() << "crashmail is not installed";
  using testing::PackedMessageBytes;
  testing::PktMessage friend_echo, spam, friend_net;
  friend_echo.from = "Friend";
  friend_echo.text = "AREA:TEST.ECHO\rHello\r";
  spam.from = "Spammer";
  spam.text = "AREA:TEST.ECHO\rBuy now\r";
  friend_net.from = "Pen Pal";
  const std::string good = testing::PacketHeaderBytes() + PackedMessageBytes(friend_echo) +
                           PackedMessageBytes(spam) + PackedMessageBytes(friend_net);
  const std::string spam_bytes = PackedMessageBytes(spam);
  const std::string terminator(2, '\0');
  const std::string damages[] = {
      "XY",                                                       // junk for a terminator
      spam_bytes.substr(0, spam_bytes.size() - 6),                // cut-off message
      "JUNK" + spam_bytes + PackedMessageBytes(friend_echo) + terminator,  // junk, more
  };
  testing::TempDir dir;
  dir.MakeDir("prog/SPAMMED");
  dir.MakeDir("prog/TMP");
  int n = 0;
  for (const std::string& damage : damages) {
    const std::string name = "2200000" + std::to_string(++n) + ".pkt";
    dir.Write("mail/" + name, good + damage);
    std::string log;
    std::vector<std::string> expected = Toss(dir.Path("mail/" + name), &log);
    ASSERT_NE(std::find(expected.begin(), expected.end(), "left in inbound: " + name + ".bad"),
              expected.end())
        << log;
    // What crashmail took before the break: the spam among it.
    ASSERT_NE(std::find(expected.begin(), expected.end(), "msg/net:Pen Pal"), expected.end())
        << log;
    const auto spam_tossed = std::find(expected.begin(), expected.end(), "msg/echo:Spammer");
    ASSERT_NE(spam_tossed, expected.end()) << log;
    expected.erase(spam_tossed);

    testing::FaultHost host;
    testing::TestRun ctx(host);
    ctx.home_dir = dir.Path("prog/");
    ctx.work_dir = dir.Path("prog/TMP/");
    ctx.config.kill_from.push_back({kScopeBoth, "SPAMMER"});
    EXPECT_EQ(ctx.Filter(dir.Path("mail/" + name), 0, ""), PacketOutcome::kDamaged);
    EXPECT_TRUE(ctx.pending.Commit(host).ok());
    EXPECT_EQ(ctx.record.counters.spam_count, 1);
    EXPECT_EQ(Toss(dir.Path("mail/" + name), &log), expected) << log;
  }
}

}  // namespace
}  // namespace js
