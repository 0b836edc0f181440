// BSO busy flags in a run: a node that binkd (or another program) holds
// is left alone with one line, a node that is free is guarded by our own
// flag while its files change, and no flag of ours stays behind.  What
// cannot be looked at, and a stale flag, leave the node alone too.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "driver/run.h"
#include "testing/fault_host.h"
#include "testing/packet_builder.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

using testing::FaultHost;
using testing::MakePacket;
using testing::PktMessage;
using testing::TempDir;

std::string SpamPacket() {
  PktMessage spam;
  spam.from = "Spammer";
  return MakePacket({PktMessage{}, spam});
}

class BusyFlagsRun : public ::testing::Test {
 protected:
  BusyFlagsRun() : cwd_(std::filesystem::current_path()) {
    dir_.Write("home/JUNKSIFT.CFG", "KILLFROM B Spammer\r\n");
    host_.SetProgramDir(dir_.Path("home/"));
    dir_.MakeDir("out");
  }
  ~BusyFlagsRun() override { std::filesystem::current_path(cwd_); }

  int Run() { return RunJunksift(host_, {dir_.Path("out/*.*")}); }
  std::string Out(const std::string& name) { return dir_.Path("out/" + name); }
  std::string Log() { return dir_.Read("home/JUNKSIFT.LOG"); }

  std::filesystem::path cwd_;
  TempDir dir_;
  FaultHost host_;
};

TEST_F(BusyFlagsRun, BusyNodesAreLeftAsTheyAre) {
  const std::string spam = SpamPacket();
  dir_.Write("out/00c80001.cut", spam);  // binkd is in session with it
  dir_.Write("out/00c80001.bsy", "");
  dir_.Write("out/00c80002.hut", spam);  // a call in progress, upper case
  dir_.Write("out/00C80002.CSY", "");
  dir_.Write("out/00c80003.cut", spam);  // the mailer made its flag first
  host_.FailOpen("00c80003.bsy", kDosFileExists, OpenMode::kCreateNew);
  dir_.Write("out/0001f00d.mo0", "PK not looked at");  // its node is busy
  dir_.Write("out/00c80004.flo", "#" + Out("0001f00d.mo0") + "\r\n");
  dir_.Write("out/00c80004.bsy", "");
  dir_.Write("out/00ecff9c.pnt/0000000a.cut", spam);  // a point's packet
  dir_.Write("out/00ecff9c.pnt/0000000a.bsy", "");

  EXPECT_EQ(Run(), 4);
  const std::string log = Log();
  SCOPED_TRACE(log);
  for (const char* file : {"00c80001.cut", "00c80002.hut", "00c80003.cut",
                           "00ecff9c.pnt/0000000a.cut"}) {
    EXPECT_EQ(dir_.Read(std::string("out/") + file), spam) << file;
  }
  EXPECT_EQ(dir_.Read("out/0001f00d.mo0"), "PK not looked at");
  EXPECT_NE(log.find("! Node busy (" + Out("00c80001.bsy") + "), left as it is: " +
                     Out("00c80001.cut")),
            std::string::npos);
  EXPECT_NE(log.find("! Node busy (" + Out("00C80002.CSY") + ")"), std::string::npos);
  EXPECT_NE(log.find("! Node busy (" + Out("00c80003.bsy") + ")"), std::string::npos);
  EXPECT_NE(log.find("! Node busy (" + Out("00c80004.bsy") + "), left as it is: " +
                     Out("0001f00d.mo0")),
            std::string::npos);
  EXPECT_NE(log.find("! Node busy (" + Out("00ecff9c.pnt/0000000a.bsy") + ")"), std::string::npos);
  EXPECT_EQ(log.find("Deleted message"), std::string::npos);
  // Their flags are theirs: left in place.
  for (const char* flag : {"00c80001.bsy", "00C80002.CSY", "00c80004.bsy",
                           "00ecff9c.pnt/0000000a.bsy"}) {
    EXPECT_TRUE(std::filesystem::exists(Out(flag))) << flag;
  }
}

TEST_F(BusyFlagsRun, FreeNodesAreFilteredAndNoFlagStays) {
  dir_.Write("out/00c80001.cut", SpamPacket());
  dir_.Write("out/00ecff9c.pnt/0000000a.hut", SpamPacket());
  EXPECT_EQ(Run(), 0);
  EXPECT_NE(Log().find("Deleted message 2"), std::string::npos);
  EXPECT_EQ(dir_.Read("out/00c80001.cut"), MakePacket({PktMessage{}}));
  EXPECT_EQ(dir_.Read("out/00ecff9c.pnt/0000000a.hut"), MakePacket({PktMessage{}}));
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.Path("out"))) {
    EXPECT_NE(e.path().extension(), ".bsy") << e.path();
  }
}

// A flow file the run may not read could list the file in hand, and
// flags that cannot be looked for could hold its node: either way the
// file stays as it is, with the file and the reason named.
TEST_F(BusyFlagsRun, WhatCannotBeLookedAtIsLeftAlone) {
  const std::string spam = SpamPacket();
  dir_.Write("out/0001f00d.pkt", spam);  // listed by the mailer's own flow file
  dir_.Write("out/00c80004.flo", "^" + Out("0001f00d.pkt") + "\r\n");
  host_.FailOpen("00c80004.flo", kDosAccessDenied, OpenMode::kReadOnly);
  dir_.Write("out/00ecff9c.pnt/0000000a.cut", spam);
  host_.FailFind("00ecff9c.pnt/0000000a.?SY");

  EXPECT_EQ(Run(), 4);
  const std::string log = Log();
  SCOPED_TRACE(log);
  EXPECT_EQ(dir_.Read("out/0001f00d.pkt"), spam);
  EXPECT_EQ(dir_.Read("out/00ecff9c.pnt/0000000a.cut"), spam);
  EXPECT_NE(log.find("! Flow file 00c80004.flo cannot be read (Access denied), left as it is: " +
                     Out("0001f00d.pkt")),
            std::string::npos);
  // (The log cuts the line within the point's file name.)
  EXPECT_NE(log.find("! Busy flags cannot be looked for (Access denied), left as it is: " +
                     Out("00ecff9c.pnt/")),
            std::string::npos);
  EXPECT_EQ(log.find("Deleted message"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Out("00ecff9c.pnt/0000000a.bsy")));
}

// A flag older than BSYTIMEOUT hours is named stale, by its time on disk
// against the clock; it stays where it is and its node is left alone.
TEST_F(BusyFlagsRun, StaleFlagsAreNamedAndKept) {
  dir_.Write("home/JUNKSIFT.CFG", "KILLFROM B Spammer\r\nBSYTIMEOUT 24\r\n");
  const std::string spam = SpamPacket();
  const auto now = std::filesystem::file_time_type::clock::now();
  dir_.Write("out/00c80001.cut", spam);
  dir_.Write("out/00c80001.bsy", "");
  std::filesystem::last_write_time(Out("00c80001.bsy"), now - std::chrono::hours(25));
  dir_.Write("out/00c80002.cut", spam);
  dir_.Write("out/00c80002.bsy", "");
  std::filesystem::last_write_time(Out("00c80002.bsy"), now - std::chrono::hours(23));

  EXPECT_EQ(Run(), 4);
  const std::string log = Log();
  SCOPED_TRACE(log);
  EXPECT_NE(log.find("! Stale busy flag 00c80001.bsy (older than 24 hours), left as it is: " +
                     Out("00c80001.cut")),
            std::string::npos);
  EXPECT_NE(
      log.find("! Node busy (" + Out("00c80002.bsy") + "), left as it is: " + Out("00c80002.cut")),
      std::string::npos);
  for (const char* name : {"00c80001.cut", "00c80002.cut"}) {
    EXPECT_EQ(dir_.Read(std::string("out/") + name), spam) << name;
  }
  EXPECT_TRUE(std::filesystem::exists(Out("00c80001.bsy")));
  EXPECT_TRUE(std::filesystem::exists(Out("00c80002.bsy")));
}

}  // namespace
}  // namespace js
