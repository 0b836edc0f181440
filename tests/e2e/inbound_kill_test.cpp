// kill -9 at random moments of /INBOUND runs over a bundle, then a run to
// the end: no message is lost, and each kept message reaches the tosser's
// inbound exactly once (none delivered twice), each removed one is in the
// spam archive once.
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

#include "bundles/archive_kit.h"
#include "bundles/bundle_mail.h"
#include "testing/packet_builder.h"
#include "testing/program_run.h"

namespace js::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ham and spam keep the bytes each message has inside a packet, so the test can search for them in
// raw file contents without parsing any packet.
struct Mail {
  std::vector<Member> packets;
  std::vector<std::string> ham, spam;  // packed message bytes
};

// Packets of messages, every third one spam, each with a unique subject.
Mail MakeMail(int packet_count, int messages_per_packet) {
  Mail mail;
  for (int p = 0; p < packet_count; ++p) {
    std::vector<PktMessage> ms;
    for (int i = 0; i < messages_per_packet; ++i) {
      PktMessage m;
      m.subject = "Message " + std::to_string(p) + "-" + std::to_string(i);
      // The length and the filler letter both grow with i: messages 0, 1 and 2 carry 100 a's, 113
      // b's and 126 c's.
      m.text = "AREA:TEST\r" + std::string(100 + 13 * i, 'a' + char(i % 26)) + "\r";
      // With three messages per packet only i = 1 is spam, so 300 packets hold 600 ham and 300
      // spam messages.
      const bool spam = i % 3 == 1;
      m.from = spam ? "Spammer" : "Friend";
      (spam ? mail.spam : mail.ham).push_back(PackedMessageBytes(m));
      ms.push_back(m);
    }
    char name[16];
    // Eight hex digits and the extension take 12 characters plus the final zero, so 16 is enough:
    // p = 0 gives 0000A000.PKT, p = 299 gives 0000A12B.PKT.
    std::snprintf(name, sizeof name, "%08X.PKT", 0xA000 + p);
    mail.packets.emplace_back(name, MakePacket(ms));
  }
  return mail;
}

std::string AllOf(const std::vector<Member>& members) {
  std::string all;
  // The separator keeps a search from matching across the end of one packet and the start of the
  // next. Names are dropped, so a message counts whichever packet holds it.
  for (const auto& [name, bytes] : members) all += bytes + '\x1f';
  return all;
}

class InboundKill : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!KitAvailable(ZipKit())) GTEST_SKIP() << "unzip not installed";
    // Made here and not in a constructor, so a skipped test never sets up a program directory.
    // in_memory_ already exists by now and, being declared first, is destroyed after prog_.
    prog_ = std::make_unique<ProgramDir>();
    prog_->WriteConfig("ADDRESS 2:236/100\r\nKILLFROM B Spammer\r\n" +
                       ArchiverLines("ZIP", ZipKit().unpack, ZipKit().pack) + "INBOUND " +
                       prog_->Path("in") + "\r\n");
  }
  std::string Bundle() const { return prog_->Path("mail/0001F00D.MO0"); }
  // Clears what an earlier round left, the journal and the spam archive included; otherwise old
  // copies would be counted again. The configuration from SetUp stays.
  void LayOut(const Mail& mail) {
    for (const char* dir : {"mail", "in", "prog/SPAMMED", "prog/TMP"})
      fs::remove_all(prog_->Path(dir));
    fs::remove(prog_->prog("HANDOVER.JNL"));
    prog_->root().MakeDir("in");
    prog_->root().Write("mail/0001F00D.MO0", StoredZip(mail.packets));
  }
  pid_t Start() const { return prog_->Start({prog_->Path("mail/*.*"), "/INBOUND"}); }

  MemoryTempDir in_memory_;
  std::unique_ptr<ProgramDir> prog_;
};

TEST_F(InboundKill, SigkillAtAnyMomentThenRerunDeliversEachMessageOnce) {
  const Mail mail = MakeMail(300, 3);
  LayOut(mail);
  // The undisturbed run is timed to give the range in microseconds from which the kill delays are
  // drawn.
  const auto start = Clock::now();
  ASSERT_EQ(WaitExit(Start()), 0);
  const auto full = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);

  std::mt19937 random(20261218);
  std::uniform_int_distribution<int64_t> when(0, full.count());
  // The hand-over comes last: half the rounds aim at it.
  std::uniform_int_distribution<int64_t> late(full.count() / 2, full.count());
  for (int round = 0; round < 12; ++round) {
    LayOut(mail);
    const int64_t delay = round % 2 == 0 ? when(random) : late(random);
    const pid_t pid = Start();
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    ::kill(pid, SIGKILL);
    // The status is ignored, since the run may have ended before the signal. Waiting first means
    // the directories are read only once the process is gone.
    WaitExit(pid);
    const std::string where =
        "round " + std::to_string(round) + ", killed after " + std::to_string(delay) + " us";

    // A bundle that is already gone counts as empty, so its messages must then be found in the
    // inbound or the archive.
    const std::string in_bundle =
        fs::exists(Bundle()) ? AllOf(ExtractArchive(ZipKit(), Bundle())) : "";
    const std::string inbound = AllOf(PacketsIn(prog_->Path("in")));
    const std::string archive = AllOf(PacketsIn(prog_->prog("SPAMMED")));
    for (const std::string& m : mail.ham) {
      // Between the kill and the rerun a message may be in both places, but never in neither.
      ASSERT_TRUE(CountOccurrences(in_bundle, m) == 1 || CountOccurrences(inbound, m) == 1)
          << where;
      ASSERT_LE(CountOccurrences(inbound, m), 1u) << where;
    }
    for (const std::string& m : mail.spam) {
      // More than one archive copy is accepted at this point; exactly one is required after the
      // rerun.
      ASSERT_TRUE(CountOccurrences(in_bundle, m) == 1 || CountOccurrences(archive, m) >= 1)
          << where;
      ASSERT_EQ(CountOccurrences(inbound, m), 0u) << where;
    }

    // No LayOut comes before this run: it has to finish from whatever the killed one left.
    ASSERT_EQ(WaitExit(Start()), 0) << where;
    ASSERT_FALSE(fs::exists(Bundle())) << where;
    const std::string delivered = AllOf(PacketsIn(prog_->Path("in")));
    const std::string filed = AllOf(PacketsIn(prog_->prog("SPAMMED")));
    for (const std::string& m : mail.ham) ASSERT_EQ(CountOccurrences(delivered, m), 1u) << where;
    for (const std::string& m : mail.spam) {
      ASSERT_EQ(CountOccurrences(delivered, m), 0u) << where;
      ASSERT_EQ(CountOccurrences(filed, m), 1u) << where;
    }
  }
}

}  // namespace
}  // namespace js::testing
