// HostWrapper: a decorator that overrides one call gets every other call
// answered by its base host, and the calls built on others (StartSync,
// FindFileNames) go through the decorator's own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "testing/fault_host.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

using testing::FaultHost;
using testing::TempDir;

// Refuses deletes and hides "*.HID" from searches; the rest is the base's.
class NoDeletesHost : public HostWrapper {
 public:
  using HostWrapper::HostWrapper;
  Status DeleteFile(const std::string& path) override {
    return Status::Error(kDosAccessDenied, "refused: " + path);
  }
  Status FindFiles(const std::string& dir, const std::string& pattern, int attributes,
                   std::vector<DirEntry>* entries) override {
    Status status = target().FindFiles(dir, pattern, attributes, entries);
    std::erase_if(*entries, [](const DirEntry& e) { return e.name.ends_with(".HID"); });
    return status;
  }
  Status SyncFileSystem(const std::string& path) override {
    ++syncs;
    return path.ends_with("bad") ? Status::Error(kDosWriteFault, "sync") : Status::Ok();
  }
  int syncs = 0;
};

TEST(HostWrapper, ForwardsEveryCallItDoesNotOverride) {
  TempDir dir;
  dir.Write("a.pkt", "packet");
  FaultHost base;
  base.SetClock({1997, 3, 5, 14, 5, 9, 0});
  base.SetWallClock(42);
  base.SetEnv("JS_WRAPPED", "yes");
  base.ScriptRun({kDosOk, 7});
  NoDeletesHost host(base);

  // Files and directories reach the real ones below the base.
  std::unique_ptr<File> file;
  ASSERT_TRUE(host.OpenFile(dir.Path("b.pkt"), OpenMode::kCreateNew, &file).ok());
  ASSERT_TRUE(file->Write("xy", 2).ok());
  ASSERT_TRUE(file->Close().ok());
  EXPECT_EQ(dir.Read("b.pkt"), "xy");
  EXPECT_TRUE(host.RenameNoReplace(dir.Path("b.pkt"), dir.Path("c.pkt")).ok());
  EXPECT_TRUE(host.FileExists(dir.Path("c.pkt")));
  EXPECT_TRUE(host.MakeDir(dir.Path("SUB")).ok());
  std::vector<DirEntry> entries;
  ASSERT_TRUE(host.ListEntries(dir.path(), &entries).ok());
  EXPECT_EQ(entries.size(), 3u);
  std::unique_ptr<HeldLock> lock;
  EXPECT_TRUE(host.TryLock(dir.Path("SUB/"), &lock).ok());
  // The one call it changes.
  EXPECT_EQ(host.DeleteFile(dir.Path("a.pkt")).code(), kDosAccessDenied);
  EXPECT_TRUE(dir.Exists("a.pkt"));

  // Clock, environment, children and terminal are the base's.
  EXPECT_EQ(host.Now().year, 1997);
  EXPECT_EQ(host.WallClockNs(), 42);
  std::string value;
  EXPECT_TRUE(host.GetEnv("JS_WRAPPED", &value));
  EXPECT_EQ(value, "yes");
  EXPECT_EQ(host.RunProcess("/bin/true", {}).exit_status, 7);
  ASSERT_EQ(base.runs().size(), 1u);
  host.console().WriteLine("shown");
  host.Tone(440, 10);
  host.Delay(5);
  EXPECT_EQ(base.recorded().out, "shown\n");
  EXPECT_EQ(base.tones().size(), 1u);
  EXPECT_EQ(base.delays(), std::vector<int>{5});
}

TEST(HostWrapper, CallsBuiltOnOthersGoThroughTheDecorator) {
  TempDir dir;
  dir.Write("a.pkt", "1");
  dir.Write("b.HID", "2");
  FaultHost base;
  NoDeletesHost host(base);

  std::vector<std::string> names;
  ASSERT_TRUE(host.FindFileNames(dir.Path(""), "*.*", &names).ok());
  EXPECT_EQ(names, std::vector<std::string>{"a.pkt"});

  // Every sync is the decorator's: none reaches the base, the first
  // failure ends the batch.
  std::string failed;
  EXPECT_EQ(host.StartSync({dir.path(), dir.Path("bad"), dir.path()})->Wait(&failed).code(),
            kDosWriteFault);
  EXPECT_EQ(failed, dir.Path("bad"));
  EXPECT_EQ(host.syncs, 2);
  EXPECT_TRUE(base.synced_file_systems().empty());

  // The real host reads on helper threads; a decorator counts as a fake.
  EXPECT_TRUE(RealHost().ReadsOnHelperThreads());
  EXPECT_FALSE(host.ReadsOnHelperThreads());
}

}  // namespace
}  // namespace js
