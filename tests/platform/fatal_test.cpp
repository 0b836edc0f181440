// The fatal stops and the fault-injecting test host.
#include <string>

#include <gtest/gtest.h>

#include "platform/host.h"
#include "testing/fault_host.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

using testing::FaultHost;
using testing::TempDir;

// The line and the exit status each kind of stop ends the run with; a
// code that cannot be an exit status still ends with a failure.
TEST(FatalStop, LineAndExitStatusOfEachKind) {
  struct Case {
    FatalStop stop;
    std::string line;
    int status;
  };
  // Codes 0 and 256 become 255: a process status keeps only its low eight bits, so either would
  // otherwise read as success. The text still shows the original code. Told has no line to print
  // but keeps its status.
  const Case cases[] = {
      {FatalStop(101, "WritePacket"), "Runtime error 101 at WritePacket.\n", 101},
      {FatalStop(0, "Slip"), "Runtime error 0 at Slip.\n", 255},
      {FatalStop(256, "Slip"), "Runtime error 256 at Slip.\n", 255},
      {FatalStop::OutOfMemory("the packet buffer"),
       "Out of memory: cannot allocate the packet buffer.\n",
       static_cast<int>(kDosNotEnoughMemory)},
      {FatalStop::Told(1), "", 1},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.stop.ok()) << c.line;
    EXPECT_EQ(c.stop.line(), c.line);
    EXPECT_EQ(c.stop.exit_status(), c.status) << c.line;
  }
  // A default-constructed stop means that nothing went wrong.
  EXPECT_TRUE(FatalStop().ok());
}

TEST(FaultHost, DiskFullWritesWhatFitsThenFails) {
  TempDir dir;
  FaultHost host;
  // One budget of 6 bytes covers every file whose name matches. The first write takes 4, the
  // second gets 2 of its 4 bytes onto the disk and fails, and the third finds nothing left.
  host.DiskFullAfter("SPAMMED", 6);
  std::unique_ptr<File> a, b, other;
  ASSERT_TRUE(host.OpenFile(dir.Path("SPAMMED.1"), OpenMode::kCreate, &a).ok());
  ASSERT_TRUE(host.OpenFile(dir.Path("SPAMMED.2"), OpenMode::kCreate, &b).ok());
  ASSERT_TRUE(host.OpenFile(dir.Path("OTHER"), OpenMode::kCreate, &other).ok());
  EXPECT_TRUE(a->Write("abcd", 4).ok());
  EXPECT_EQ(b->Write("efgh", 4).code(), kDosWriteFault);  // the budget is shared
  EXPECT_EQ(a->Write("i", 1).code(), kDosWriteFault);
  EXPECT_TRUE(other->Write("unaffected", 10).ok());
  a.reset();
  b.reset();
  EXPECT_EQ(dir.Read("SPAMMED.1"), "abcd");
  EXPECT_EQ(dir.Read("SPAMMED.2"), "ef");
}

TEST(FaultHost, OpenReadAndRenameFaults) {
  TempDir dir;
  dir.Write("a.pkt", "0123456789");
  FaultHost host;
  // This fault is tied to the append mode; the read-write open of the same file further down
  // succeeds on the same host.
  host.FailOpen("a.pkt", kDosAccessDenied, OpenMode::kAppend);
  host.FailRename("JUNKSIFT.TMP", kDosAccessDenied);
  std::unique_ptr<File> f;
  EXPECT_EQ(host.OpenFile(dir.Path("a.pkt"), OpenMode::kAppend, &f).code(), kDosAccessDenied);
  EXPECT_EQ(host.RenameReplace(dir.Path("JUNKSIFT.TMP"), dir.Path("a.pkt")).code(),
            kDosAccessDenied);

  // A truncated read is no error: 16 bytes are asked for, the file has 10, and 4 arrive with an ok
  // status, as from a shorter file.
  host.TruncateReads("a.pkt", 4);
  ASSERT_TRUE(host.OpenFile(dir.Path("a.pkt"), OpenMode::kReadWrite, &f).ok());
  char buf[16];
  size_t got = 0;
  ASSERT_TRUE(f->Read(buf, sizeof buf, &got).ok());
  EXPECT_EQ(std::string(buf, got), "0123");

  // A fresh host, since the 4-byte truncation above would end the data before the fault at 5 is
  // reached.
  FaultHost failing;
  failing.FailReads("a.pkt", kDosReadFault, 5);
  ASSERT_TRUE(failing.OpenFile(dir.Path("a.pkt"), OpenMode::kReadWrite, &f).ok());
  ASSERT_TRUE(f->Read(buf, 5, &got).ok());
  EXPECT_EQ(f->Read(buf, 1, &got).code(), kDosReadFault);
}

TEST(FaultHost, ScriptsChildrenKeysAndClock) {
  FaultHost host;
  // One scripted result serves one RunProcess call, the first; the second call finds none left and
  // starts a real child.
  host.ScriptRun({kDosNotEnoughMemory, 0});
  host.KeyWaitingAfter(2);
  // The two times straddle midnight, so the day alone tells which of them was returned.
  host.ScriptClock({{1997, 3, 5, 23, 59, 59, 99}, {1997, 3, 6, 0, 0, 0, 1}});
  host.console().BeginKeyPolling();

  ChildResult r = host.RunProcess("arj", {"e", "bundle", "*.PKT"});
  EXPECT_EQ(r.start_error, kDosNotEnoughMemory);
  r = host.RunProcess("sh", {"-c", "exit 9"});  // unscripted: really runs
  EXPECT_EQ(r.exit_status, 9);
  // Scripted and real runs are both recorded, in call order.
  ASSERT_EQ(host.runs().size(), 2u);
  EXPECT_EQ(host.runs()[0].program, "arj");
  EXPECT_EQ(host.runs()[0].args, (std::vector<std::string>{"e", "bundle", "*.PKT"}));

  // KeyWaitingAfter(2) means two polls without a key, then one with.
  EXPECT_FALSE(host.console().KeyWaiting());
  EXPECT_FALSE(host.console().KeyWaiting());
  EXPECT_TRUE(host.console().KeyWaiting());
  EXPECT_EQ(host.Now().day, 5);
  EXPECT_EQ(host.Now().day, 6);
  EXPECT_EQ(host.Now().day, 6);  // the last time stays
}

}  // namespace
}  // namespace js
