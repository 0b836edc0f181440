/*
 * Takes a LargeBlock through allocate, release and reacquire, asking the kernel through mincore
 * whether its pages are really resident, and checks in a death test that a write in between kills
 * the process.
 */
#include "platform/large_block.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace js {
namespace {

// Pages of the block that are in memory right now.
size_t ResidentPages(const LargeBlock& block) {
  size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  // Rounds up to whole pages: 65000 bytes in 4096-byte pages give 16.
  size_t pages = (block.size() + page - 1) / page;
  std::vector<unsigned char> vec(pages);
  // The failure value is huge, so a failed query cannot pass for zero resident pages.
  if (::mincore(const_cast<uint8_t*>(block.data()), pages * page, vec.data()) != 0) return ~0u;
  return static_cast<size_t>(std::count_if(vec.begin(), vec.end(),
                                           [](unsigned char v) { return v & 1; }));
}

TEST(LargeBlock, ReleaseGivesThePagesBackAndReacquireGivesZeroedOnesAtTheSameAddress) {
  LargeBlock block;
  ASSERT_TRUE(block.Allocate(65000));
  EXPECT_EQ(block.size(), 65000u);
  EXPECT_TRUE(std::all_of(block.data(), block.data() + block.size(),
                          [](uint8_t b) { return b == 0; }));
  // Writing brings the pages into memory, and the nonzero fill makes the later zero check prove
  // that the old contents are gone.
  std::fill(block.data(), block.data() + block.size(), uint8_t{0xA5});
  ASSERT_GT(ResidentPages(block), 10u);
  uint8_t* address = block.data();

  ASSERT_TRUE(block.Release());
  EXPECT_TRUE(block.released());
  EXPECT_EQ(ResidentPages(block), 0u);
  EXPECT_EQ(block.data(), address);

  ASSERT_TRUE(block.Reacquire());
  EXPECT_EQ(block.data(), address);
  EXPECT_TRUE(std::all_of(block.data(), block.data() + block.size(),
                          [](uint8_t b) { return b == 0; }));
  block.data()[64999] = 7;
  EXPECT_EQ(block.data()[64999], 7);

  LargeBlock empty;
  EXPECT_FALSE(empty.Allocate(0));
  EXPECT_FALSE(empty.allocated());
}

// A stray touch while the pages are out faults instead of reading zeros.
TEST(LargeBlockDeathTest, TouchWhileReleasedFaults) {
  LargeBlock block;
  ASSERT_TRUE(block.Allocate(62002));
  ASSERT_TRUE(block.Release());
  // Volatile keeps the compiler from dropping a store whose result is never read.
  volatile uint8_t* p = block.data();
  EXPECT_DEATH(p[100] = 1, "");
}

}  // namespace
}  // namespace js
