// Which node a mail file belongs to: by its netmail packet name, or by a
// flow file line that names it.
#include "run/busy_flags.h"

#include <gtest/gtest.h>

namespace js {
namespace {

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

}  // namespace
}  // namespace js
