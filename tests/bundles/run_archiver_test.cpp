#include "bundles/run_archiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "swapexec/swap_exec.h"
#include "testing/fault_host.h"
#include "testing/temp_dir.h"
#include "testing/test_run.h"

namespace js {
namespace {

using testing::FaultHost;

// A swap-exec engine stand-in that records the lines it was given.
struct FakeSwap {
  int result = 0;
  uint16_t status = 0;
  std::vector<std::string> lines;
  SwapRunner Runner() {
    return [this](const std::string& line, ChildResult* child) -> SwapResult {
      lines.push_back(line);
      if (result == 0) child->exit_status = status;
      return {static_cast<int16_t>(result), {}};
    };
  }
};

struct Fixture {
  FaultHost host;
  testing::TestRun ctx{host};
  FakeSwap swap;
  Fixture() { host.SetEnv("COMSPEC", "/bin/sh"); }
  std::string out() { return host.recorded().out; }
};

TEST(RunArchiver, PlainStartRunsTheProcessorWithDashC) {
  Fixture f;
  f.host.UnsetEnv("COMSPEC");
  f.host.ScriptRun({kDosOk, 0});
  ArchiverResult r = RunArchiver(f.ctx.host, f.ctx.record.output, "unzip -oCj '/in/b.mo0' '*.PKT'",
                                 kArchiveArj, true, f.swap.Runner());
  EXPECT_TRUE(r.ok());
  ASSERT_EQ(f.host.runs().size(), 1u);
  EXPECT_EQ(f.host.runs()[0].program, "/bin/sh");
  EXPECT_EQ(f.host.runs()[0].args,
            (std::vector<std::string>{"-c", "unzip -oCj '/in/b.mo0' '*.PKT'"}));
  EXPECT_TRUE(f.swap.lines.empty());
  EXPECT_EQ(f.out(), "");  // no error lines
  EXPECT_EQ(f.host.recorded().attribute, 7);
}

TEST(RunArchiver, ComspecNamesTheProcessor) {
  Fixture f;
  f.host.SetEnv("COMSPEC", "/bin/dash");
  f.host.ScriptRun({kDosOk, 0});
  RunArchiver(f.ctx.host, f.ctx.record.output, "x", kArchiveZip, true, f.swap.Runner());
  EXPECT_EQ(f.host.runs().at(0).program, "/bin/dash");
}

TEST(RunArchiver, SwapPolicyAndRetryAfterLackOfMemory) {
  {  // packing ARJ: through the engine at once, never a plain start
    Fixture f;
    EXPECT_TRUE(RunArchiver(f.ctx.host, f.ctx.record.output, "arj a -y 'b'", kArchiveArj, false,
                            f.swap.Runner())
                    .ok());
    EXPECT_TRUE(f.host.runs().empty());
    EXPECT_EQ(f.swap.lines, std::vector<std::string>{"/bin/sh /C arj a -y 'b'"});
  }
  {  // unpacking JAR: the engine at once
    Fixture f;
    RunArchiver(f.ctx.host, f.ctx.record.output, "jar x", kArchiveJar, true, f.swap.Runner());
    EXPECT_TRUE(f.host.runs().empty());
    EXPECT_EQ(f.swap.lines.size(), 1u);
  }
  {  // packing ZIP, start error 8: once more through the engine, no line
    Fixture f;
    f.host.ScriptRun({kDosNotEnoughMemory, 0});
    ArchiverResult r = RunArchiver(f.ctx.host, f.ctx.record.output, "zip -jq 'b' 'a.pkt'",
                                   kArchiveZip, false, f.swap.Runner());
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(f.host.runs().size(), 1u);
    EXPECT_EQ(f.swap.lines, std::vector<std::string>{"/bin/sh /C zip -jq 'b' 'a.pkt'"});
    EXPECT_EQ(f.out(), "");
  }
  {  // another start error is reported, not retried
    Fixture f;
    f.host.ScriptRun({kDosFileNotFound, 0});
    ArchiverResult r =
        RunArchiver(f.ctx.host, f.ctx.record.output, "zip", kArchiveZip, false, f.swap.Runner());
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(f.swap.lines.empty());
    EXPECT_NE(f.out().find("! Dos error 2\n"), std::string::npos) << f.out();
  }
}

TEST(RunArchiver, ErrorLines) {
  {  // no store for the engine: -5 with its sign, and no stale exit status
    Fixture f;
    f.swap.result = kSwapUnavailable;
    ArchiverResult r =
        RunArchiver(f.ctx.host, f.ctx.record.output, "arj a", kArchiveArj, false, f.swap.Runner());
    EXPECT_EQ(r.start_result, -5);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_NE(f.out().find("! Dos error -5\n"), std::string::npos) << f.out();
    EXPECT_EQ(f.out().find("Errorlevel"), std::string::npos);
  }
  {  // errorlevel 3
    Fixture f;
    f.host.ScriptRun({kDosOk, 3});
    ArchiverResult r =
        RunArchiver(f.ctx.host, f.ctx.record.output, "unzip", kArchiveZip, true, f.swap.Runner());
    EXPECT_FALSE(r.ok());
    EXPECT_NE(f.out().find("! Errorlevel 3\n"), std::string::npos) << f.out();
    EXPECT_EQ(f.out().find("Dos error"), std::string::npos);
  }
  {  // without an engine the retry after error 8 finds no store
    Fixture f;
    f.host.ScriptRun({kDosNotEnoughMemory, 0});
    RunArchiver(f.ctx.host, f.ctx.record.output, /*engine=*/nullptr, "zip", kArchiveZip, false);
    EXPECT_NE(f.out().find("! Dos error -5\n"), std::string::npos) << f.out();
  }
}

// The real processor and a real command: the exit code arrives.
TEST(RunArchiver, RealCommandExitCode) {
  Fixture f;
  EXPECT_TRUE(
      RunArchiver(f.ctx.host, f.ctx.record.output, "true", kArchiveZip, true, f.swap.Runner())
          .ok());
  ArchiverResult r =
      RunArchiver(f.ctx.host, f.ctx.record.output, "exit 4", kArchiveZip, true, f.swap.Runner());
  EXPECT_EQ(r.exit_status, 4);
}

}  // namespace
}  // namespace js

namespace js {
namespace {

// Through the real swap-exec engine with a swap file in a temporary
// directory: the command reaches the processor whole.
TEST(RunArchiver, ThroughTheRealEngine) {
  testing::TempDir dir;
  FaultHost host;
  ASSERT_TRUE(host.ChangeDir(dir.path()).ok());
  testing::TestRun ctx(host);
  LargeBlock block;
  ASSERT_TRUE(block.Allocate(65536));
  SwapEngine engine(host, {&block}, nullptr);
  ArchiverResult r =
      RunArchiver(ctx.host, ctx.record.output, &engine,
                  "test -f JUNKSIFT.SWP && echo 'a b' > out.txt; exit 5", kArchiveArj, false);
  EXPECT_EQ(r.start_result, 0);
  EXPECT_EQ(r.exit_status, 5);
  EXPECT_EQ(dir.Read("out.txt"), "a b\n");
  EXPECT_FALSE(dir.Exists("JUNKSIFT.SWP"));
  (void)host.ChangeDir("/");
}

}  // namespace
}  // namespace js
