// The inbound hand-over of a bundle delivers each packet once: a bundle
// kept after some of its packets went, or a run killed at any step of the
// hand-over, has the next run deliver only the rest.
#include "bundles/bundle_handover.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bundles/bundle.h"
#include "testing/bundle_test_run.h"
#include "testing/fault_host.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

using testing::FaultHost;
using testing::TempDir;

namespace fs = std::filesystem;

// A FaultHost that kills the process (SIGKILL) at its nth renaming into
// the inbound directory or deletion of a bundle, counted together.
class KillingHost : public FaultHost {
 public:
  explicit KillingHost(int kill_at) : kill_at_(kill_at) {}
  Status RenameNoReplace(const std::string& from, const std::string& to) override {
    Step();
    return FaultHost::RenameNoReplace(from, to);
  }
  Status DeleteFile(const std::string& path) override {
    if (path.find(".MO0") != std::string::npos) Step();
    return FaultHost::DeleteFile(path);
  }
  // A kill keeps the page cache: no sync is needed, and a forked child
  // must not wait for the real host's helper threads of the parent.
  Status SyncFileSystem(const std::string&) override { return Status::Ok(); }

 private:
  void Step() {
    if (++steps_ == kill_at_) ::kill(::getpid(), SIGKILL);
  }
  int kill_at_;
  int steps_ = 0;
};

constexpr char kUnpackThree[] = "sh -c 'for n in A B C; do printf %060d 0 > $n.PKT; done' sh";

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// One run over the bundle in mail/, TMP/ as work directory, in/ as inbound.
void RunOver(const TempDir& dir, FaultHost& host) {
  ASSERT_TRUE(host.ChangeDir(dir.Path("TMP")).ok());
  testing::BundleTestRun ctx(host);
  ctx.work_dir = dir.Path("TMP/");
  ctx.config.unpack_commands[kArchiveZip] = kUnpackThree;
  ctx.config.inbound_mode = true;
  ctx.config.inbound_dir = dir.Path("in/");
  ctx.Bundle(dir.Path("mail/0001F00D.MO0"));
  (void)host.ChangeDir("/");
}

void LayOut(const TempDir& dir) {
  fs::remove_all(dir.Path("in"));
  fs::remove_all(dir.Path("TMP"));
  dir.MakeDir("in");
  dir.MakeDir("TMP");
  dir.Write("mail/0001F00D.MO0", "PK\x03\x04 stands for a zip bundle");
}

TEST(HandOverBundle, KeptBundleDeliversOnlyTheRestNextRun) {
  TempDir dir;
  LayOut(dir);
  {
    FaultHost host;
    host.FailRename("B.PKT");
    RunOver(dir, host);
    EXPECT_NE(host.recorded().out.find("! 1 PKT not moved to inbound, bundle kept"),
              std::string::npos)
        << host.recorded().out;
  }
  EXPECT_EQ(Names(dir.Path("in")), (std::vector<std::string>{"A.PKT", "C.PKT"}));
  ASSERT_TRUE(dir.Exists("mail/0001F00D.MO0"));
  {
    FaultHost host;
    RunOver(dir, host);
    EXPECT_NE(host.recorded().out.find("* 2 PKT of this bundle went to inbound before, not again"),
              std::string::npos)
        << host.recorded().out;
  }
  EXPECT_EQ(Names(dir.Path("in")), (std::vector<std::string>{"A.PKT", "B.PKT", "C.PKT"}));
  EXPECT_FALSE(dir.Exists("mail/0001F00D.MO0"));
  EXPECT_FALSE(dir.Exists(HandoverJournal::kFileName));
}

// Killed before each rename and before the bundle's deletion, then run
// again: every packet is in the inbound directory exactly once.
TEST(HandOverBundle, KillAtAnyStepThenRerunDeliversEachPacketOnce) {
  for (int kill_at = 1; kill_at <= 4; ++kill_at) {
    TempDir dir;
    LayOut(dir);
    const pid_t pid = ::fork();
    if (pid == 0) {
      KillingHost host(kill_at);
      RunOver(dir, host);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "kill at " << kill_at;
    ASSERT_TRUE(dir.Exists("mail/0001F00D.MO0"));

    FaultHost host;
    RunOver(dir, host);
    EXPECT_EQ(Names(dir.Path("in")), (std::vector<std::string>{"A.PKT", "B.PKT", "C.PKT"}))
        << "kill at " << kill_at << "\n"
        << host.recorded().out;
    EXPECT_FALSE(dir.Exists("mail/0001F00D.MO0"));
  }
}

}  // namespace
}  // namespace js
