#include "swapexec/swap_exec.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "swapexec/fake_ems.h"
#include "testing/fault_host.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

using js::testing::FakeEms;
using js::testing::FaultHost;
using js::testing::TempDir;

constexpr int64_t kImageSize = 62002 + 65000 + 65000;

const std::string kSwapOutBytes = "Swapping out...";
const std::string kSwapOutErase = "\r" + std::string(15, ' ') + "\r";
const std::string kSwapInBytes = "\r\nSwapping in...";
const std::string kSwapInErase = "\r" + std::string(14, ' ') + "\r";

// The run's three blocks filled with a pattern that differs per block and
// per position, in a temporary current directory.
class SwapEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = host_.CurrentDir();
    ASSERT_TRUE(host_.ChangeDir(dir_.path()).ok());
    ASSERT_TRUE(kill_text_.Allocate(62002));
    ASSERT_TRUE(packets_.Allocate(65000));
    ASSERT_TRUE(messages_.Allocate(65000));
    int n = 0;
    for (LargeBlock* block : Blocks()) {
      ++n;
      for (size_t i = 0; i < block->size(); ++i) {
        block->data()[i] = static_cast<uint8_t>(i * 7 + i / 251 + n * 13);
      }
      expected_.emplace_back(block->data(), block->data() + block->size());
    }
  }
  void TearDown() override { EXPECT_TRUE(host_.ChangeDir(old_dir_).ok()); }

  std::vector<LargeBlock*> Blocks() { return {&kill_text_, &packets_, &messages_}; }

  void ExpectImageIntact() {
    std::vector<LargeBlock*> blocks = Blocks();
    for (size_t b = 0; b < blocks.size(); ++b) {
      ASSERT_FALSE(blocks[b]->released());
      EXPECT_TRUE(std::equal(expected_[b].begin(), expected_[b].end(), blocks[b]->data()))
          << "block " << b;
    }
  }

  bool SwapFileExists() { return std::filesystem::exists(dir_.Path("JUNKSIFT.SWP")); }

  TempDir dir_;
  FaultHost host_;
  LargeBlock kill_text_, packets_, messages_;
  std::vector<std::vector<uint8_t>> expected_;

 private:
  std::string old_dir_;
};

TEST_F(SwapEngineTest, SwapFileHoldsTheImageOnlyWhileTheCommandRuns) {
  SwapEngine engine(host_, Blocks(), nullptr);
  ChildResult child;
  int16_t result =
      engine
          .SwapExec(
              "/bin/sh /C test -f JUNKSIFT.SWP && stat -c %a JUNKSIFT.SWP >mode.txt && "
              "wc -c <JUNKSIFT.SWP >size.txt && exit 3",
              "JUNKSIFT.SWP", &child)
          .code;

  EXPECT_EQ(result, 0);
  EXPECT_EQ(child.start_error, kDosOk);
  EXPECT_EQ(child.exit_status, 3);
  EXPECT_EQ(dir_.Read("mode.txt"), "600\n");
  EXPECT_EQ(std::stoll(dir_.Read("size.txt")), kImageSize);
  EXPECT_FALSE(SwapFileExists());
  EXPECT_FALSE(engine.store_held());
  ExpectImageIntact();
  EXPECT_EQ(host_.space_asked_for(), dir_.path() + "/");
  EXPECT_EQ(host_.recorded().err,
            kSwapOutBytes + kSwapOutErase + kSwapInBytes + kSwapInErase);
  EXPECT_TRUE(engine.show_swap_messages());
}

// On a terminal the cursor goes back to where the child's output ended,
// also on the last screen line: ESC D ESC M makes a line below (scrolling
// if need be) before ESC 7 saves the position that ESC 8 restores.
TEST_F(SwapEngineTest, OnATerminalTheCursorReturnsToTheEndOfTheChildsOutput) {
  host_.recorded().error_is_terminal = true;
  SwapEngine engine(host_, Blocks(), nullptr);
  ASSERT_EQ(engine.SwapExec("/bin/true", "JUNKSIFT.SWP", nullptr).code, 0);
  EXPECT_EQ(host_.recorded().err, kSwapOutBytes + kSwapOutErase +
                                              "\x1b" "D" "\x1b" "M" "\x1b" "7" + kSwapInBytes +
                                              kSwapInErase + "\x1b" "8");
}

// The blocks' pages are really out of memory while the child runs: the
// child reads this process's memory map.
TEST_F(SwapEngineTest, BlocksUseNoMemoryWhileTheCommandRuns) {
  SwapEngine engine(host_, Blocks(), nullptr);
  std::string command = "/bin/sh /C cat /proc/" + std::to_string(::getpid()) + "/smaps >smaps.txt";
  ChildResult child;
  ASSERT_EQ(engine.SwapExec(command, "JUNKSIFT.SWP", &child).code, 0);
  ASSERT_EQ(child.exit_status, 0);

  // Each mapping line "start-end perms ..." is followed by its "Rss:" line.
  std::istringstream smaps(dir_.Read("smaps.txt"));
  std::string line;
  int checked = 0;
  while (std::getline(smaps, line)) {
    unsigned long start = 0, end = 0;
    char perms[8] = {};
    if (std::sscanf(line.c_str(), "%lx-%lx %4s", &start, &end, perms) != 3) continue;
    for (LargeBlock* block : Blocks()) {
      auto address = reinterpret_cast<unsigned long>(block->data());
      if (address < start || address >= end) continue;
      std::string rss;
      while (std::getline(smaps, rss) && rss.rfind("Rss:", 0) != 0) {}
      EXPECT_EQ(std::string(perms), "---p");
      EXPECT_EQ(std::stol(rss.substr(4)), 0) << rss;
      ++checked;
      break;
    }
  }
  EXPECT_GE(checked, 1);
  ExpectImageIntact();
}

TEST_F(SwapEngineTest, NoStoreMeansNothingIsDone) {
  struct Case {
    const char* what;
    int64_t free_space;
    bool floppy;
    std::string swap_name;
    int16_t result;
  };
  const Case cases[] = {
      {"free space equal to the image", kImageSize, false, "JUNKSIFT.SWP", kSwapUnavailable},
      {"floppy drive", kImageSize * 10, true, "JUNKSIFT.SWP", kSwapUnavailable},
      {"no swap file name", kImageSize * 10, false, "", kSwapUnavailable},
      {"missing directory", kImageSize * 10, false, "no/such/dir/JUNKSIFT.SWP", kSwapUnavailable},
      {"one byte more than the image", kImageSize + 1, false, "JUNKSIFT.SWP", 0},
  };
  for (const Case& c : cases) {
    FaultHost host;
    host.SetFreeSpace(c.free_space);
    host.SetFloppy(c.floppy);
    SwapEngine engine(host, Blocks(), nullptr);
    ChildResult child{kDosFileNotFound, 0x0101};
    EXPECT_EQ(engine.SwapExec("/bin/sh /C touch ran.txt", c.swap_name, &child).code, c.result)
        << c.what;
    EXPECT_EQ(dir_.Exists("ran.txt"), c.result == 0) << c.what;
    EXPECT_EQ(host.recorded().err.empty(), c.result != 0) << c.what;
    EXPECT_EQ(child.exit_status, 0) << c.what;
    EXPECT_FALSE(SwapFileExists()) << c.what;
    std::filesystem::remove(dir_.Path("ran.txt"));
  }

  LargeBlock unallocated;
  SwapEngine nothing_to_swap(host_, {&unallocated}, nullptr);
  EXPECT_EQ(nothing_to_swap.SwapExec("/bin/true", "JUNKSIFT.SWP", nullptr).code, kSwapUnavailable);
}

TEST_F(SwapEngineTest, StartErrorIsTheResultAndTheImageComesBack) {
  SwapEngine engine(host_, Blocks(), nullptr);
  ChildResult child;
  EXPECT_EQ(engine.SwapExec("/no/such/shell /C true", "JUNKSIFT.SWP", &child).code,
            static_cast<int16_t>(kDosFileNotFound));
  EXPECT_EQ(child.start_error, kDosFileNotFound);
  EXPECT_FALSE(SwapFileExists());
  ExpectImageIntact();
}

// A name already there (a stale swap file, or a link planted in its place)
// is replaced, never written through.
TEST_F(SwapEngineTest, ExistingSwapFileNameIsReplacedNotFollowed) {
  dir_.Write("victim", "keep me");
  std::filesystem::create_symlink(dir_.Path("victim"), dir_.Path("JUNKSIFT.SWP"));
  SwapEngine engine(host_, Blocks(), nullptr);
  ChildResult child;
  ASSERT_EQ(engine.SwapExec("/bin/sh /C test ! -L JUNKSIFT.SWP", "JUNKSIFT.SWP", &child).code, 0);
  EXPECT_EQ(child.exit_status, 0);
  EXPECT_EQ(dir_.Read("victim"), "keep me");
  EXPECT_FALSE(std::filesystem::is_symlink(dir_.Path("JUNKSIFT.SWP")));
  ExpectImageIntact();
}

TEST_F(SwapEngineTest, ExpandedMemoryIsUsedQuietlyAndSilencesLaterSwaps) {
  FakeEms ems;
  SwapEngine engine(host_, Blocks(), &ems);
  ChildResult child;
  ASSERT_EQ(engine.SwapExec("/bin/sh /C test ! -e JUNKSIFT.SWP", "JUNKSIFT.SWP", &child).code, 0);
  EXPECT_EQ(child.exit_status, 0);
  EXPECT_EQ(ems.allocated, std::vector<uint16_t>{12});  // 192,002 bytes in 16 KB pages
  EXPECT_EQ(ems.frees, 1);
  EXPECT_EQ(ems.handles_open(), 0u);
  EXPECT_EQ(ems.restores, 1);
  EXPECT_EQ(host_.recorded().err, "");
  EXPECT_FALSE(engine.show_swap_messages());
  ExpectImageIntact();

  // No expanded memory left: the swap file serves, still without messages.
  ems.free_pages = 11;
  ASSERT_EQ(engine.SwapExec("/bin/sh /C test -f JUNKSIFT.SWP", "JUNKSIFT.SWP", &child).code, 0);
  EXPECT_EQ(child.exit_status, 0);
  EXPECT_EQ(host_.recorded().err, "");
  EXPECT_FALSE(SwapFileExists());
  ExpectImageIntact();

  // An EMS driver that is absent or has no page frame is not used.
  for (bool present : {false, true}) {
    FakeEms other;
    other.present = present;
    other.frame_segment = present ? 0 : 0xE000;
    SwapEngine plain(host_, Blocks(), &other);
    EXPECT_EQ(plain.SwapExec("/bin/true", "JUNKSIFT.SWP", nullptr).code, 0);
    EXPECT_TRUE(other.allocated.empty());
    EXPECT_TRUE(plain.show_swap_messages());
  }
}

TEST_F(SwapEngineTest, FailedMoveOutDoesNotRunTheCommand) {
  FakeEms ems;
  ems.fail_map_at = 5;
  SwapEngine engine(host_, Blocks(), &ems);
  ChildResult child;
  EXPECT_EQ(engine.SwapExec("/bin/sh /C touch ran.txt", "JUNKSIFT.SWP", &child).code, 1);
  EXPECT_TRUE(host_.runs().empty());
  EXPECT_FALSE(dir_.Exists("ran.txt"));
  EXPECT_EQ(ems.restores, 1);
  EXPECT_EQ(ems.handles_open(), 0u);
  EXPECT_FALSE(engine.store_held());
  ExpectImageIntact();
}

TEST_F(SwapEngineTest, HeldStoreIsReleasedOnceAndWhenTheEngineEnds) {
  {
    SwapEngine gone(host_, Blocks(), nullptr);
    ASSERT_TRUE(gone.PrepareSwap("JUNKSIFT.SWP"));
    EXPECT_FALSE(gone.PrepareSwap("JUNKSIFT.SWP"));
    ASSERT_TRUE(SwapFileExists());
  }
  EXPECT_FALSE(SwapFileExists());
}

// When the image cannot come back, nothing of the run can go on: the
// result is a fatal stop with exit status 1 and no further line, the store
// kept for the run's shutdown, which releases it (the swap file goes).
TEST_F(SwapEngineTest, ImageThatCannotBeReadBackIsAFatalStop) {
  SwapEngine engine(host_, Blocks(), nullptr);
  SwapResult result = engine.SwapExec("/bin/sh /C : >JUNKSIFT.SWP", "JUNKSIFT.SWP", nullptr);
  EXPECT_EQ(result.code, 1);
  EXPECT_FALSE(result.stop.ok());
  EXPECT_EQ(result.stop.exit_status(), 1);
  EXPECT_EQ(result.stop.line(), "");
  EXPECT_NE(host_.recorded().err.find("Swap-in failed"), std::string::npos);
  EXPECT_TRUE(engine.store_held());
  engine.ReleaseSwap();
  EXPECT_FALSE(SwapFileExists());

  FakeEms ems;
  ems.fail_map_at = 12;  // the first page on the way back
  SwapEngine with_ems(host_, Blocks(), &ems);
  result = with_ems.SwapExec("/bin/true", "JUNKSIFT.SWP", nullptr);
  EXPECT_EQ(result.stop.exit_status(), 1);
  EXPECT_TRUE(with_ems.store_held());
  with_ems.ReleaseSwap();
  EXPECT_EQ(ems.handles_open(), 0u);
}

}  // namespace
}  // namespace js
