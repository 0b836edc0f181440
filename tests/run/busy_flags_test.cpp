// Which node a mail file belongs to: by its netmail packet name, or by a
// flow file line that names it; and a claim that cannot tell whether the
// node is free, or finds another program's old flag, leaves it alone.
#include "run/busy_flags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "testing/fault_host.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

using testing::FaultHost;
using testing::TempDir;

TEST(BusyFlagNames, NodesOfPacketsAndFlowFiles) {
  EXPECT_EQ(PacketNode("00c80001.cut"), "00c80001");
  EXPECT_EQ(PacketNode("00C80001.OUT"), "00C80001");
  EXPECT_EQ(PacketNode("00c80001.pkt"), "");
  EXPECT_EQ(PacketNode("0xc80001.out"), "");   // not hex
  EXPECT_EQ(PacketNode("00c8001.out"), "");    // seven digits
  EXPECT_EQ(FlowFileNode("00c80001.hlo"), "00c80001");
  EXPECT_EQ(FlowFileNode("00c80001.hut"), "");

  const std::string flow =
      "#/var/spool/ftn/out/0001f00d.mo0\r\n"
      "^/var/spool/ftn/out/0001F00D.TU1\n"
      "~C:\\FIDO\\OUT\\0001F00D.WE2\r\n"
      "  -/files/0001f00d.th3  \n"
      "/var/spool/ftn/out/0001f00d.fr4";
  for (const char* name : {"0001f00d.mo0", "0001F00D.MO0", "0001f00d.tu1", "0001f00d.we2",
                           "0001f00d.th3", "0001f00d.fr4"}) {
    EXPECT_TRUE(FlowFileLists(flow, name)) << name;
  }
  EXPECT_FALSE(FlowFileLists(flow, "0001f00d.sa5"));
  EXPECT_FALSE(FlowFileLists(flow, "out"));
}

// Whatever keeps the node's flow file or flags from being looked at
// counts as busy, with the file and the reason named; nothing is held.
// Only a flow file gone since the listing (the mailer finished with it)
// is taken as listing nothing.
TEST(BusyFlagsClaim, WhatCannotBeLookedAtLeavesTheFileAlone) {
  struct Case {
    const char* what;
    std::function<void(FaultHost&)> fault;
    BusyFlags::Claim claim;
    std::string why;  // empty for none
  };
  const Case cases[] = {
      {"flow file may not be opened",
       [](FaultHost& h) { h.FailOpen("00c80004.flo", kDosAccessDenied, OpenMode::kReadOnly); },
       BusyFlags::Claim::kBusy, "Flow file 00c80004.flo cannot be read (Access denied)"},
      {"flow file fails to read", [](FaultHost& h) { h.FailReads("00c80004.flo"); },
       BusyFlags::Claim::kBusy, "Flow file 00c80004.flo cannot be read (Read error)"},
      {"flow files cannot be listed", [](FaultHost& h) { h.FailFind("*.?LO"); },
       BusyFlags::Claim::kBusy, "Flow files cannot be listed (Access denied)"},
      {"flags cannot be looked for", [](FaultHost& h) { h.FailFind(".?SY"); },
       BusyFlags::Claim::kBusy, "Busy flags cannot be looked for (Access denied)"},
      {"flow file gone since the listing",
       [](FaultHost& h) { h.FailOpen("00c80004.flo", kDosFileNotFound, OpenMode::kReadOnly); },
       BusyFlags::Claim::kNoNode, ""},
      {"nothing wrong", [](FaultHost&) {}, BusyFlags::Claim::kClaimed, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string out = dir.Path("out/");
    dir.Write("out/0001f00d.mo0", "PK");
    dir.Write("out/00c80004.flo", "#" + out + "0001f00d.mo0\r\n");
    FaultHost host;
    c.fault(host);
    BusyFlags flags;
    std::string why;
    EXPECT_EQ(flags.ClaimFor(host, out + "0001f00d.mo0", 12, &why), c.claim);
    if (c.claim == BusyFlags::Claim::kBusy) {
      EXPECT_EQ(why, c.why);
      EXPECT_FALSE(flags.holding());
      EXPECT_FALSE(dir.Exists("out/00c80004.bsy"));
    }
    flags.ReleaseAll(host);
  }
}

// Another program's flag older than the hours given is named stale, by
// its modification time against the host's clock; it stays, and the node
// is left alone all the same.  0 hours: never stale.
TEST(BusyFlagsClaim, OldForeignFlagsAreNamedStaleAndKept) {
  struct Case {
    const char* flag;
    int64_t age_seconds;
    int stale_hours;
    std::string why;  // {} stands for the flag's path
  };
  constexpr int64_t kHour = 3600;
  const Case cases[] = {
      {"00c80001.bsy", 11 * kHour, 12, "Node busy ({})"},
      {"00c80001.bsy", 12 * kHour, 12, "Node busy ({})"},
      {"00c80001.bsy", 12 * kHour + 1, 12, "Stale busy flag 00c80001.bsy (older than 12 hours)"},
      {"00C80001.CSY", 30 * kHour, 12, "Stale busy flag 00C80001.CSY (older than 12 hours)"},
      {"00c80001.bsy", 2 * kHour, 1, "Stale busy flag 00c80001.bsy (older than 1 hour)"},
      {"00c80001.bsy", 5000 * kHour, 0, "Node busy ({})"},
      {"00c80001.bsy", -kHour, 12, "Node busy ({})"},  // a clock set back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.flag) + " " + std::to_string(c.age_seconds) + " s, " +
                 std::to_string(c.stale_hours) + " h");
    TempDir dir;
    dir.Write("out/00c80001.cut", "packet");
    dir.Write(std::string("out/") + c.flag, "");
    const std::string flag = dir.Path(std::string("out/") + c.flag);
    FaultHost host;
    FileInfo info;
    ASSERT_TRUE(host.GetFileInfo(flag, &info).ok());
    host.SetWallClock(info.modified_ns + c.age_seconds * 1000000000);
    BusyFlags flags;
    std::string why;
    EXPECT_EQ(flags.ClaimFor(host, dir.Path("out/00c80001.cut"), c.stale_hours, &why),
              BusyFlags::Claim::kBusy);
    std::string expected = c.why;
    if (size_t at = expected.find("{}"); at != std::string::npos) expected.replace(at, 2, flag);
    EXPECT_EQ(why, expected);
    EXPECT_TRUE(std::filesystem::exists(flag));
    EXPECT_FALSE(flags.holding());
  }
}

}  // namespace
}  // namespace js
