#include "filter/inbound.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/fault_host.h"
#include "testing/temp_dir.h"
#include "testing/test_run.h"

namespace js {
namespace {

using testing::FaultHost;
using testing::TempDir;

// A host whose inbound directory lies on another file system.
class OtherFileSystemHost : public FaultHost {
 public:
  bool SameFileSystem(const std::string&, const std::string&) override { return false; }
};

struct Inbound {
  TempDir dir;
  FaultHost host;
  testing::TestRun ctx{host};
  explicit Inbound(bool make_inbound = true) {
    dir.MakeDir("work");
    if (make_inbound) dir.MakeDir("in");
    ctx.config.inbound_dir = dir.Path("in/");
    ctx.config.inbound_mode = true;
    EXPECT_TRUE(host.ChangeDir(dir.Path("work")).ok());
  }
  ~Inbound() { (void)host.ChangeDir("/"); }
  void Packet(const std::string& name, const std::string& bytes = "PKT") {
    dir.Write("work/" + name, bytes);
  }
};

TEST(InboundFallbackName, EightDigitsAndPkt) {
  EXPECT_EQ(InboundFallbackName("/fido/in/", 10000001), "/fido/in/10000001.PKT");
  EXPECT_EQ(InboundFallbackName("/i/", 42), "/i/00000042.PKT");
}

TEST(MoveToInbound, UnderItsOwnName) {
  Inbound t;
  t.Packet("0000FFFF.PKT", "own");
  EXPECT_TRUE(t.ctx.Inbound().MoveToInbound(t.ctx.host, t.ctx.record,
                                            "0000FFFF.PKT"));  // relative to the work directory
  EXPECT_EQ(t.dir.Read("in/0000FFFF.PKT"), "own");
  EXPECT_FALSE(t.dir.Exists("work/0000FFFF.PKT"));
  EXPECT_EQ(t.ctx.Inbound().sequence(), 10000000);
  EXPECT_EQ(t.host.recorded().out, "");
}

TEST(MoveToInbound, TakenNamesGetTheNextFreeNumberAndNothingIsOverwritten) {
  Inbound t;
  t.dir.Write("in/0000FFFF.PKT", "already there");
  t.Packet("0000FFFF.PKT", "first");
  EXPECT_TRUE(t.ctx.Inbound().MoveToInbound(t.ctx.host, t.ctx.record,
                                            t.dir.Path("work/0000FFFF.PKT")));  // a full path too
  EXPECT_EQ(t.dir.Read("in/10000001.PKT"), "first");
  EXPECT_EQ(t.ctx.Inbound().sequence(), 10000001);

  // The second collision of the run goes on after the number reached; a
  // name taken meanwhile (in either case) is passed over.
  t.dir.Write("in/10000002.pkt", "taken in lower case");
  t.Packet("0000FFFF.PKT", "second");
  EXPECT_TRUE(t.ctx.Inbound().MoveToInbound(t.ctx.host, t.ctx.record, "0000FFFF.PKT"));
  EXPECT_EQ(t.dir.Read("in/10000003.PKT"), "second");
  EXPECT_EQ(t.dir.Read("in/0000FFFF.PKT"), "already there");
  EXPECT_EQ(t.dir.Read("in/10000002.pkt"), "taken in lower case");
  EXPECT_EQ(t.ctx.Inbound().sequence(), 10000003);
}

TEST(MoveToInbound, MissingInboundDirectoryLeavesThePacketAtOnce) {
  Inbound t(/*make_inbound=*/false);
  t.Packet("0000FFFF.PKT");
  EXPECT_FALSE(t.ctx.Inbound().MoveToInbound(t.ctx.host, t.ctx.record, "0000FFFF.PKT"));
  EXPECT_TRUE(t.dir.Exists("work/0000FFFF.PKT"));
  EXPECT_EQ(t.ctx.Inbound().sequence(), 10000000);
  EXPECT_TRUE(t.ctx.Inbound().on());
}

// The numbers go on above the highest one the inbound directory holds, in
// any case, and are not given up after a number of tries: a taken name
// never keeps a packet (and so its bundle) back.
TEST(MoveToInbound, FallbackNumbersGoOnAboveTheHighestInTheInbound) {
  Inbound t;
  t.dir.Write("in/0000FFFF.PKT", "x");
  for (int n = 10000001; n <= 10000150; ++n) t.dir.Write("in/" + std::to_string(n) + ".PKT", "x");
  t.dir.Write("in/10000200.pkt", "lower case");
  t.dir.Write("in/1000300.PKT", "seven digits: no fallback name");
  t.dir.Write("in/1000030X.PKT", "no number");
  t.Packet("0000FFFF.PKT", "mine");
  EXPECT_TRUE(t.ctx.Inbound().MoveToInbound(t.ctx.host, t.ctx.record, "0000FFFF.PKT"));
  EXPECT_EQ(t.dir.Read("in/10000201.PKT"), "mine");
  // A run that finds fewer there goes on from its own number.
  t.Packet("0000FFFF.PKT", "again");
  EXPECT_TRUE(t.ctx.Inbound().MoveToInbound(t.ctx.host, t.ctx.record, "0000FFFF.PKT"));
  EXPECT_EQ(t.dir.Read("in/10000202.PKT"), "again");
  EXPECT_EQ(t.dir.Read("in/10000200.pkt"), "lower case");
}

TEST(MoveToInbound, NoInboundDirectoryOrAnotherFileSystemEndsInboundMode) {
  {
    Inbound t;
    t.ctx.config.inbound_dir.clear();
    t.Packet("0000FFFF.PKT");
    EXPECT_FALSE(t.ctx.Inbound().MoveToInbound(t.ctx.host, t.ctx.record, "0000FFFF.PKT"));
    EXPECT_FALSE(t.ctx.Inbound().on());
    EXPECT_TRUE(t.dir.Exists("work/0000FFFF.PKT"));
    EXPECT_NE(t.host.recorded().out.find("! Inbound mode off: no INBOUND directory"),
              std::string::npos);
  }
  {
    TempDir dir;
    dir.MakeDir("in");
    dir.Write("work/0000FFFF.PKT", "x");
    OtherFileSystemHost host;
    testing::TestRun ctx(host);
    ctx.config.inbound_dir = dir.Path("in/");
    ctx.config.inbound_mode = true;
    EXPECT_FALSE(ctx.Inbound().MoveToInbound(ctx.host, ctx.record, dir.Path("work/0000FFFF.PKT")));
    EXPECT_FALSE(ctx.Inbound().on());
    EXPECT_TRUE(dir.Exists("work/0000FFFF.PKT"));
    EXPECT_FALSE(dir.Exists("in/0000FFFF.PKT"));
    EXPECT_NE(host.recorded().out.find("! Inbound mode off: "), std::string::npos);
  }
}

}  // namespace
}  // namespace js
