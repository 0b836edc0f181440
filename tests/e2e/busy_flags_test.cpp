// The busy-flag checks of a real run over a BSO outbound the run may only
// partly read: what it cannot look at leaves the node's mail alone.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/packet_builder.h"
#include "testing/program_run.h"

namespace js::testing {
namespace {

namespace fs = std::filesystem;

// binkd's flow file and flag, mode 0600, and JUNKSIFT run as another
// user: whose the packet is cannot be told, so it stays as it is, with
// the flow file and the reason named (status 4).
TEST(OutboundBusyFlags, UnreadableFlowFileLeavesTheFileAlone) {
  if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv";
  ProgramDir prog;
  prog.WriteConfig("KILLFROM B Spammer\r\n");
  PktMessage ham, spam;
  spam.from = "Spammer";
  const std::string packet = MakePacket({ham, spam});
  prog.root().Write("out/0001f00d.pkt", packet);
  prog.root().Write("out/00c80001.flo", "^" + prog.Path("out/0001f00d.pkt") + "\r\n");
  prog.root().Write("out/00c80001.bsy", "");
  fs::permissions(prog.root().path(), fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
  for (const std::string& path : {prog.prog(), prog.Path("out"), prog.Path("out/0001f00d.pkt")}) {
    ASSERT_EQ(::chown(path.c_str(), kOtherUid, kOtherUid), 0) << path;
  }
  for (const char* mailer : {"out/00c80001.flo", "out/00c80001.bsy"}) {
    fs::permissions(prog.Path(mailer), fs::perms::owner_read | fs::perms::owner_write);
  }

  RunOutput r = prog.Run({prog.Path("out/*.*")}, AsOtherUser());
  EXPECT_EQ(r.exit_code, 4) << r.out;
  const std::string log = prog.root().Read("prog/JUNKSIFT.LOG");
  EXPECT_EQ(prog.root().Read("out/0001f00d.pkt"), packet) << log;
  EXPECT_NE(log.find("! Flow file 00c80001.flo cannot be read (Permission denied), left as it "
                     "is: " +
                     prog.Path("out/")),
            std::string::npos)
      << log;
  EXPECT_TRUE(fs::exists(prog.Path("out/00c80001.bsy")));
}

}  // namespace
}  // namespace js::testing
