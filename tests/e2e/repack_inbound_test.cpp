// A message removed in inbound mode and put back with REPACK.SH reaches
// the tosser: CrashMail tosses the packet the script put into its inbound.
#include <gtest/gtest.h>

#include <string>

#include "testing/crashmail.h"
#include "testing/packet_builder.h"
#include "testing/program_run.h"

namespace js::testing {
namespace {

TEST(RepackInbound, PutBackMessageIsTossed) {
  if (!HaveCrashMail()) GTEST_SKIP() << "crashmail not installed";
  ProgramDir prog;
  TempDir& root = prog.root();
  TempDir tosser;
  WriteCrashMailConfig(tosser, "TEST");
  prog.WriteConfig("INBOUND " + tosser.Path("in") + "\r\nKILLSUBJECT B Wanted after all\r\n");
  PktMessage echo;
  echo.to = "All";
  echo.subject = "Wanted after all";
  echo.text = "AREA:TEST\rThe rule was wrong.\r";
  root.Write("inb/0a1b2c3d.pkt", MakePacket({echo}));

  RunOutput r = prog.Run({prog.Path("inb/*.pkt"), "/INBOUND"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  ASSERT_TRUE(root.Exists("prog/SPAMMED/00000001.PKT"));
  // The filtered packet went to the tosser empty; now the message goes back.
  r = RunCommand("sh " + ShellQuote(prog.prog("SPAMMED/REPACK.SH")) + " 1");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("Put back as " + tosser.Path("in")), std::string::npos) << r.out;

  const std::string log = CrashMailToss(tosser);
  bool tossed = false;
  for (const TossedMessage& m : TossedMessages(tosser)) {
    if (m.area == "msg/echo" && m.bytes.find("Wanted after all") != std::string::npos) tossed = true;
  }
  EXPECT_TRUE(tossed) << log;
}

}  // namespace
}  // namespace js::testing
