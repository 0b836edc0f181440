// No message is ever lost, and none is filed twice: the real program is
// killed with SIGKILL at random moments while it filters a mail directory;
// afterwards every original message must still stand whole in its packet
// or in the spam archive, and a run to the end must then finish the work,
// leaving every removed message in the spam archive exactly once.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "testing/packet_builder.h"
#include "testing/program_run.h"

namespace js::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Mail {
  std::vector<std::string> packets;      // file contents, by file number
  std::vector<std::string> ham, spam;    // packed message bytes
};

// Packets of messages, every third one spam.  Each message carries a
// unique subject, so its bytes occur exactly once.  echomail: each is
// echomail with an origin, which the flood rules count in JUNKSIFT.DB.
Mail MakeMail(int packet_count, int messages_per_packet, bool echomail = false) {
  Mail mail;
  for (int p = 0; p < packet_count; ++p) {
    std::vector<PktMessage> ms;
    for (int i = 0; i < messages_per_packet; ++i) {
      PktMessage m;
      m.subject = "Message " + std::to_string(p) + "-" + std::to_string(i);
      m.text = std::string(200 + 37 * i, 'a' + char(i % 26)) + "\r";
      if (echomail) {
        m.text = "AREA:KILL.TEST\r\x01MSGID: 2:5020/" + std::to_string(i) + " " +
                 std::to_string(p) + "\r" + m.text;
      }
      const bool spam = i % 3 == 1;
      m.from = spam ? "Spammer" : "Friend";
      (spam ? mail.spam : mail.ham).push_back(PackedMessageBytes(m));
      ms.push_back(m);
    }
    mail.packets.push_back(MakePacket(ms));
  }
  return mail;
}

std::string PacketName(size_t n) {
  char name[32];
  std::snprintf(name, sizeof name, "%08zx.pkt", n);
  return name;
}

// Starts the program over the mail directory, its output thrown away.
pid_t Start(const ProgramDir& prog) { return prog.Start({prog.Path("mail/*.pkt")}); }

std::string AllOf(const std::string& dir) {
  std::string all;
  if (!fs::exists(dir)) return all;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file()) all += TempDir::ReadFile(e.path().string()) + '\x1f';
  }
  return all;
}

// The spam packets of the archive, by path.
std::vector<std::pair<std::string, std::string>> SpamPackets(const ProgramDir& prog) {
  std::vector<std::pair<std::string, std::string>> filed;
  if (!fs::exists(prog.prog("SPAMMED"))) return filed;
  for (const auto& e : fs::directory_iterator(prog.prog("SPAMMED"))) {
    if (e.path().extension() == ".PKT")
      filed.emplace_back(e.path().string(), TempDir::ReadFile(e.path().string()));
  }
  return filed;
}

// How many spam packets hold the message.
int CopiesOf(const std::vector<std::pair<std::string, std::string>>& filed,
             const std::string& message) {
  int copies = 0;
  for (const auto& [name, bytes] : filed)
    if (bytes.find(message) != std::string::npos) ++copies;
  return copies;
}

void LayOutMail(ProgramDir& prog, const Mail& mail) {
  fs::remove_all(prog.Path("mail"));
  fs::remove_all(prog.prog("SPAMMED"));
  fs::remove_all(prog.prog("TMP"));
  for (size_t n = 0; n < mail.packets.size(); ++n) {
    prog.root().Write("mail/" + PacketName(n), mail.packets[n]);
  }
}

// Kills runs over the mail at random moments; checks each time that no
// message is lost and that a run to the end then finishes the work.
// config: lines after the KILLFROM rule.
void KillRuns(const Mail& mail, const std::string& config = "") {
  MemoryTempDir in_memory;
  ProgramDir prog;
  prog.WriteConfig("KILLFROM B Spammer\r\n" + config);

  // How long a whole run takes here.
  LayOutMail(prog, mail);
  const auto start = Clock::now();
  ASSERT_EQ(WaitExit(Start(prog)), 0);
  const auto full = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  for (const std::string& m : mail.spam) ASSERT_EQ(CopiesOf(SpamPackets(prog), m), 1);

  std::mt19937 random(20250101);
  std::uniform_int_distribution<int64_t> when(0, full.count());
  // Rewritten packets replace their originals in batches, the last at the
  // end of the walk (sync, renames, sync): half the rounds aim at that
  // last part.
  std::uniform_int_distribution<int64_t> late(full.count() * 3 / 4, full.count());
  for (int round = 0; round < 16; ++round) {
    LayOutMail(prog, mail);
    const int64_t delay = round % 2 == 0 ? when(random) : late(random);
    const pid_t pid = Start(prog);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    ::kill(pid, SIGKILL);
    WaitExit(pid);

    const std::string in_mail = AllOf(prog.Path("mail"));
    const std::string in_archive = AllOf(prog.prog("SPAMMED"));
    const auto filed = SpamPackets(prog);
    for (const std::string& m : mail.ham) {
      ASSERT_NE(in_mail.find(m), std::string::npos) << "a kept message is gone, round " << round
                                                    << ", killed after " << delay << " us";
    }
    for (const std::string& m : mail.spam) {
      ASSERT_TRUE(in_mail.find(m) != std::string::npos ||
                  in_archive.find(m) != std::string::npos)
          << "a removed message is gone, round " << round << ", killed after " << delay << " us";
    }

    // A run to the end finishes the work: every removed message is in the
    // archive once, whatever moment the kill chose (between taking a spam
    // number and noting it, between noting it and writing the spam packet,
    // before or after the scripts, the sync or the renames).  Nothing
    // filed is overwritten; a spam packet the kill cut short is completed.
    ASSERT_EQ(WaitExit(Start(prog)), 0) << "round " << round;
    // The store the kill left (a batch behind at worst) opens as it is.
    const std::string log = TempDir::ReadFile(prog.prog("JUNKSIFT.LOG"));
    ASSERT_EQ(log.find("JUNKSIFT.DB was damaged"), std::string::npos) << "round " << round;
    ASSERT_EQ(log.find("JUNKSIFT.DB not"), std::string::npos) << "round " << round;
    const std::string after = AllOf(prog.Path("mail"));
    const auto archive = SpamPackets(prog);
    for (const std::string& m : mail.ham) ASSERT_NE(after.find(m), std::string::npos);
    for (const std::string& m : mail.spam) {
      ASSERT_EQ(after.find(m), std::string::npos) << "round " << round;
      ASSERT_EQ(CopiesOf(archive, m), 1)
          << "round " << round << ", killed after " << delay << " us";
    }
    for (const auto& [name, bytes] : filed) {
      EXPECT_EQ(TempDir::ReadFile(name).compare(0, bytes.size(), bytes), 0)
          << "spam packet overwritten, round " << round;
    }
  }
}

// 24 packets of 30 messages: one batch, committed at the end of the walk.
TEST(PacketsKill, SigkillAtAnyMomentLosesNoMessage) { KillRuns(MakeMail(24, 30)); }

// 600 packets of 6 messages: full batches of 256 are synced while the next
// packets are filtered and renamed a batch later.
TEST(PacketsKill, SigkillWhileBatchesOverlapLosesNoMessage) { KillRuns(MakeMail(600, 6)); }

// Echomail under flood rules that never remove: JUNKSIFT.DB is written at
// every commit, and a kill at any moment of it costs no mail and leaves a
// store the next run opens.
TEST(PacketsKill, SigkillWithFloodRulesLosesNoMessageAndLeavesAStoreThatOpens) {
  KillRuns(MakeMail(300, 6, true), "FLOODLIMIT 1000000 24\r\nCROSSPOST 1000 24\r\n");
}

}  // namespace
}  // namespace js::testing
