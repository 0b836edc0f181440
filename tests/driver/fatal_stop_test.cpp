// What was written stays written: a fatal stop in the middle of a run
// commits every packet whose rewrite was complete, leaves the packet in
// hand as it was, removes our busy flags and temporaries, and the log,
// the report and the spam archive say the same as the mail.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "driver/run.h"
#include "run/run_recovery.h"
#include "testing/fault_host.h"
#include "testing/packet_builder.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

using testing::FaultHost;
using testing::MakePacket;
using testing::PktMessage;
using testing::TempDir;

PktMessage Message(const std::string& from, const std::string& subject) {
  PktMessage m;
  m.from = from;
  m.subject = subject;
  return m;
}

TEST(FatalStop, CommitsWhatWasWrittenAndLeavesTheRestAsItWas) {
  const std::filesystem::path cwd = std::filesystem::current_path();
  TempDir dir;
  dir.Write("home/JUNKSIFT.CFG", "KILLFROM B Spammer\r\n");
  // Two packets queued for the commit at the end of the walk, then one
  // whose node we hold a flag for, whose spam cannot be filed.
  const char* names[] = {"00000001.pkt", "00000002.pkt", "00c80003.cut"};
  for (const char* name : names) {
    dir.Write(std::string("out/") + name,
              MakePacket({Message("Friend", name), Message("Spammer", name)}));
  }
  FaultHost host;
  host.SetProgramDir(dir.Path("home/"));
  host.FailOpen("SPAMMED/00000003.PKT", kDosWriteFault, OpenMode::kCreateNew);
  EXPECT_EXIT(RunJunksift(host, {dir.Path("out/*.*")}), ::testing::ExitedWithCode(101),
              "Runtime error 101 at FileSpamPacket\\.");
  std::filesystem::current_path(cwd);

  EXPECT_EQ(dir.Read("out/00000001.pkt"), MakePacket({Message("Friend", "00000001.pkt")}));
  EXPECT_EQ(dir.Read("out/00000002.pkt"), MakePacket({Message("Friend", "00000002.pkt")}));
  EXPECT_EQ(dir.Read("out/00c80003.cut"), MakePacket({Message("Friend", "00c80003.cut"),
                                                      Message("Spammer", "00c80003.cut")}));
  EXPECT_TRUE(dir.Exists("home/SPAMMED/00000001.PKT"));
  EXPECT_TRUE(dir.Exists("home/SPAMMED/00000002.PKT"));
  EXPECT_FALSE(dir.Exists("home/SPAMMED/00000003.PKT"));
  EXPECT_FALSE(dir.Exists("out/00c80003.bsy"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path("home/TMP")));

  const std::string log = dir.Read("home/JUNKSIFT.LOG");
  SCOPED_TRACE(log);
  EXPECT_NE(log.find("! Cannot write " + dir.Path("home/SPAMMED/00000003.PKT")),
            std::string::npos);
  EXPECT_NE(log.find("! Packet left as it is (the run stopped): " + dir.Path("out/00c80003.cut")),
            std::string::npos);
  const std::string report = dir.Read("home/REPORT.TXT");
  EXPECT_NE(report.find("Subject      : 00000002.pkt"), std::string::npos) << report;
  EXPECT_NE(report.find("! Packet left as it is (the run stopped)"), std::string::npos) << report;
}

// A fatal stop that dies while it commits the queued packets leaves the
// run's marker: the next run knows this one did not close.
TEST(FatalStop, KilledDuringTheCommitLeavesTheRunMarker) {
  const std::filesystem::path cwd = std::filesystem::current_path();
  TempDir dir;
  dir.Write("home/JUNKSIFT.CFG", "KILLFROM B Spammer\r\n");
  for (const char* name : {"00000001.pkt", "00000002.pkt"}) {
    dir.Write(std::string("out/") + name,
              MakePacket({Message("Friend", name), Message("Spammer", name)}));
  }
  EXPECT_EXIT(
      {
        FaultHost host;
        host.SetProgramDir(dir.Path("home/"));
        host.FailOpen("SPAMMED/00000002.PKT", kDosWriteFault, OpenMode::kCreateNew);
        host.KillAtRename("00000001.pkt");  // the commit of the first packet
        RunJunksift(host, {dir.Path("out/*.*")});
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(dir.Exists(std::string("home/") + kRunMarkerName));
  EXPECT_EQ(dir.Read("out/00000002.pkt"),
            MakePacket({Message("Friend", "00000002.pkt"), Message("Spammer", "00000002.pkt")}));
}

}  // namespace
}  // namespace js
