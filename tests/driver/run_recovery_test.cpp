// A run killed half-way is noticed by the next one: it says so once in the
// log and clears what the killed run left in the spam archive; after a run
// that closed, nothing is said.  In process, over a FaultHost that kills
// the first run at a chosen write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "driver/run.h"
#include "run/run_recovery.h"
#include "testing/fault_host.h"
#include "testing/packet_builder.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

namespace fs = std::filesystem;
using testing::FaultHost;
using testing::MakePacket;
using testing::PktMessage;
using testing::TempDir;

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

class RunRecovery : public ::testing::Test {
 protected:
  RunRecovery() : cwd_(fs::current_path()) {
    dir_.MakeDir("prog");
    dir_.MakeDir("mail");
    dir_.Write("prog/JUNKSIFT.CFG", "KILLFROM B Spammer\r\n");
    PktMessage ham, spam;
    ham.from = "Friend";
    ham.subject = "Hello";
    ham.text = "Hello\r";
    spam.from = "Spammer";
    spam.subject = "Buy";
    spam.text = "Buy now\r";
    dir_.Write("mail/0000AAAA.PKT", MakePacket({ham, spam}));
  }
  ~RunRecovery() override { fs::current_path(cwd_); }

  int Run(FaultHost& host) {
    host.SetProgramDir(dir_.Path("prog/"));
    return RunJunksift(host, {dir_.Path("mail/*.PKT")});
  }
  std::string Log() const { return dir_.Read("prog/JUNKSIFT.LOG"); }

  fs::path cwd_;
  TempDir dir_;
};

// Killed between taking spam number 1 (its file created, empty) and noting
// it in the index: the rerun says so, the empty file goes, and the message
// is filed whole, once.  A run after that says nothing.
TEST_F(RunRecovery, RunAfterAKillSaysSoAndClearsTheEmptySpamPacket) {
  EXPECT_EXIT(
      {
        FaultHost host;
        host.KillAtWrite("FILED.DAT", 1);
        Run(host);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  ASSERT_TRUE(dir_.Exists("prog/SPAMMED/00000001.PKT"));
  ASSERT_EQ(fs::file_size(dir_.Path("prog/SPAMMED/00000001.PKT")), 0u);
  ASSERT_TRUE(dir_.Exists(std::string("prog/") + kRunMarkerName));

  FaultHost rerun;
  EXPECT_EQ(Run(rerun), 0) << rerun.recorded().out;
  EXPECT_EQ(CountOf(Log(), UnclosedRunLine()), 1u) << Log();
  size_t filed = 0;
  for (const auto& e : fs::directory_iterator(dir_.Path("prog/SPAMMED"))) {
    if (e.path().extension() != ".PKT") continue;
    EXPECT_NE(fs::file_size(e.path()), 0u) << e.path() << " left empty";
    filed += CountOf(TempDir::ReadFile(e.path().string()), "Buy now");
  }
  EXPECT_EQ(filed, 1u);
  EXPECT_FALSE(dir_.Exists(std::string("prog/") + kRunMarkerName));

  FaultHost after;
  EXPECT_EQ(Run(after), 0) << after.recorded().out;
  EXPECT_EQ(CountOf(Log(), UnclosedRunLine()), 1u) << Log();
}

// Only what is certainly a killed run's leftover goes: an empty numbered
// spam packet and the half-written index copy; in the mail directory, the
// temporaries never renamed into place.  Never a spam packet that holds
// bytes, another file, or a link.
TEST(RunRecoveryFiles, ClearsOnlyEmptySpamPacketsAndTheIndexCopy) {
  TempDir dir;
  dir.Write("SPAMMED/00000001.PKT", "");
  dir.Write("SPAMMED/00000002.PKT", "message");
  dir.Write("SPAMMED/FILED.NEW", "half");
  dir.Write("SPAMMED/FILED.DAT", "");
  dir.Write("SPAMMED/NOTES.PKT", "");
  dir.Write("SPAMMED/0000003.PKT", "");
  dir.Write("elsewhere", "");
  fs::create_symlink(dir.Path("elsewhere"), dir.Path("SPAMMED/00000004.PKT"));
  EXPECT_EQ(ClearUnclosedRunLeftovers(RealHost(), dir.Path("SPAMMED/")), 2);
  EXPECT_FALSE(dir.Exists("SPAMMED/00000001.PKT"));
  EXPECT_FALSE(dir.Exists("SPAMMED/FILED.NEW"));
  for (const char* kept : {"SPAMMED/00000002.PKT", "SPAMMED/FILED.DAT", "SPAMMED/NOTES.PKT",
                           "SPAMMED/0000003.PKT", "elsewhere"}) {
    EXPECT_TRUE(dir.Exists(kept)) << kept;
  }
  EXPECT_TRUE(fs::is_symlink(dir.Path("SPAMMED/00000004.PKT")));

  // In the mail directory: the temporaries of packets and bundles only.
  for (const char* name : {"JUNKSIFT.TMP", "JS000001.TMP", "JUNKSIFT.NEW", "JS00001.TMP",
                           "JSABCDEF.TMP", "0000AAAA.PKT", "0001F00D.MO0"}) {
    dir.Write(std::string("mail/") + name, "x");
  }
  EXPECT_EQ(ClearUnclosedRunTemporaries(RealHost(), dir.Path("mail/")), 3);
  for (const char* gone : {"JUNKSIFT.TMP", "JS000001.TMP", "JUNKSIFT.NEW"}) {
    EXPECT_FALSE(dir.Exists(std::string("mail/") + gone)) << gone;
  }
  for (const char* kept : {"JS00001.TMP", "JSABCDEF.TMP", "0000AAAA.PKT", "0001F00D.MO0"}) {
    EXPECT_TRUE(dir.Exists(std::string("mail/") + kept)) << kept;
  }
}

}  // namespace
}  // namespace js
