// The run sequence in process, over a FaultHost: key presses, console
// attributes and the order of the end sequence.
#include "driver/run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "testing/fault_host.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

using testing::FaultHost;
using testing::TempDir;

// Runs keep the program's directory current; put the test's back.
class RunSequence : public ::testing::Test {
 protected:
  RunSequence() : cwd_(std::filesystem::current_path()) {
    dir_.MakeDir("prog");
    dir_.MakeDir("mail");
    dir_.Write("prog/JUNKSIFT.CFG", "");
    host_.SetProgramDir(dir_.Path("prog/"));
    host_.SetClock({2026, 12, 16, 21, 5, 9, 0});
  }
  ~RunSequence() override { std::filesystem::current_path(cwd_); }

  static std::string EmptyPacket() { return std::string(60, '\0'); }

  std::filesystem::path cwd_;
  TempDir dir_;
  FaultHost host_;
};

TEST_F(RunSequence, KeyPressEndsTheWalkAfterTheEntryInHand) {
  dir_.Write("mail/00000001.PKT", EmptyPacket());
  dir_.Write("mail/00000002.PKT", EmptyPacket());
  dir_.Write("mail/00000003.PKT", EmptyPacket());
  host_.KeyWaitingAfter(3);  // ".", ".." and the first packet
  ASSERT_EQ(RunJunksift(host_, {dir_.Path("mail/*.*")}), 0);
  const std::string out = host_.recorded().out;
  SCOPED_TRACE(out);
  EXPECT_NE(out.find("00000001.PKT"), std::string::npos);
  EXPECT_EQ(out.find("00000002.PKT"), std::string::npos);
  EXPECT_NE(out.find("  PKT files                 :              1"), std::string::npos);
  EXPECT_NE(dir_.Read("prog/JUNKSIFT.LOG").find("| Closed "), std::string::npos);
  EXPECT_FALSE(host_.recorded().polling);
}

// A stop signal ends the walk like a key press, and the run ends in
// order with 128 + the signal as its status.
TEST_F(RunSequence, StopSignalEndsTheWalkAfterTheEntryInHand) {
  dir_.Write("mail/00000001.PKT", EmptyPacket());
  dir_.Write("mail/00000002.PKT", EmptyPacket());
  host_.StopSignalAfter(3, SIGTERM);  // ".", ".." and the first packet
  ASSERT_EQ(RunJunksift(host_, {dir_.Path("mail/*.*")}), 128 + SIGTERM);
  EXPECT_TRUE(host_.catching_stop_signals());
  const std::string log = dir_.Read("prog/JUNKSIFT.LOG");
  SCOPED_TRACE(log);
  EXPECT_NE(log.find("00000001.PKT"), std::string::npos);
  EXPECT_EQ(log.find("00000002.PKT"), std::string::npos);
  EXPECT_NE(log.find("! SIGTERM: the walk ends, the rest waits for the next run"),
            std::string::npos);
  EXPECT_NE(log.find("| Closed "), std::string::npos);
}

// HIGHEST.DAT is made anew at the end: a write that fails leaves it cut
// short, and the log says so (the run still ends well: no mail is at
// stake, filing steps over numbers taken).
TEST_F(RunSequence, HighestNumberNotSavedIsLogged) {
  host_.DiskFullAfter("HIGHEST.DAT", 0);
  ASSERT_EQ(RunJunksift(host_, {dir_.Path("mail/*.*")}), 0);
  const std::string log = dir_.Read("prog/JUNKSIFT.LOG");
  SCOPED_TRACE(log);
  EXPECT_NE(log.find("! Not saved: " + dir_.Path("prog/SPAMMED/HIGHEST.DAT") +
                     " (Write error or disk full)"),
            std::string::npos);
  EXPECT_NE(log.find("| Closed "), std::string::npos);
}

TEST_F(RunSequence, ScreenAttributes) {
  ASSERT_EQ(RunJunksift(host_, {dir_.Path("mail/*.*")}), 0);
  const auto& lines = host_.recorded().lines;
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().attribute, 113);  // the banner
  EXPECT_EQ(lines[1].attribute, 3);         // log lines
  EXPECT_EQ(lines.back().attribute, 11);    // farewell
  EXPECT_EQ(host_.recorded().attribute, 7);
  EXPECT_EQ(host_.recorded().clears, 1);
}

}  // namespace
}  // namespace js
