// The index of filed spam on disk: which record counts for a digest, what
// a torn or damaged file still yields, and the bound on what is loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/host.h"
#include "run/spam_index.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

struct Found {
  bool found;
  int32_t number;
  bool entered;
  bool operator==(const Found&) const = default;
};

Found Look(const SpamIndex& index, uint64_t digest) {
  SpamIndex::Filing filing;
  const bool found = index.Find(digest, &filing);
  return {found, found ? filing.number : 0, found && filing.entered};
}

class SpamIndexTest : public ::testing::Test {
 protected:
  SpamIndex Loaded() {
    SpamIndex index;
    index.Load(RealHost(), path);
    return index;
  }

  testing::TempDir dir;
  std::string path = dir.Path("FILED.DAT");
};

TEST_F(SpamIndexTest, LatestFilingCountsAndIsEnteredOnlyUnderItsNumber) {
  SpamIndex index = Loaded();  // no file yet: empty, made by the first record
  EXPECT_EQ(Look(index, 1), (Found{false, 0, false}));
  ASSERT_TRUE(index.AddFiled(RealHost(), 1, 10).ok());
  ASSERT_TRUE(index.AddFiled(RealHost(), 2, 11).ok());
  ASSERT_TRUE(index.AddFiled(RealHost(), 3, 12).ok());
  index.AddEntered(1, 10);
  index.AddEntered(3, 99);  // another number: not this filing's entries
  ASSERT_TRUE(index.WriteEntered(RealHost()).ok());
  index.AddEntered(2, 11);
  index.DropEntered();  // its entries were dropped
  ASSERT_TRUE(index.WriteEntered(RealHost()).ok());
  ASSERT_TRUE(index.AddFiled(RealHost(), 1, 20).ok());  // filed again after all

  const SpamIndex again = Loaded();
  EXPECT_EQ(Look(again, 1), (Found{true, 20, false}));
  EXPECT_EQ(Look(again, 2), (Found{true, 11, false}));
  EXPECT_EQ(Look(again, 3), (Found{true, 12, false}));
  EXPECT_EQ(Look(again, 4), (Found{false, 0, false}));
  EXPECT_EQ(std::filesystem::file_size(path), 6 * SpamIndex::kRecordSize);

  SpamIndex entered = Loaded();
  entered.AddEntered(1, 20);
  ASSERT_TRUE(entered.WriteEntered(RealHost()).ok());
  EXPECT_EQ(Look(Loaded(), 1), (Found{true, 20, true}));
}

// A record cut by a power cut or damaged on disk is skipped; the records
// appended after a torn end are whole and found.
TEST_F(SpamIndexTest, DamagedAndTornRecordsAreSkipped) {
  {
    SpamIndex index = Loaded();
    for (uint64_t d = 1; d <= 3; ++d) ASSERT_TRUE(index.AddFiled(RealHost(), d, int32_t(d)).ok());
  }
  std::string bytes = dir.Read("FILED.DAT");
  bytes[SpamIndex::kRecordSize + 9] ^= 1;  // the second record's number
  bytes += bytes.substr(0, 7);             // a torn record
  dir.Write("FILED.DAT", bytes);

  SpamIndex index = Loaded();
  EXPECT_EQ(Look(index, 1), (Found{true, 1, false}));
  EXPECT_EQ(Look(index, 2), (Found{false, 0, false}));
  EXPECT_EQ(Look(index, 3), (Found{true, 3, false}));
  ASSERT_TRUE(index.AddFiled(RealHost(), 4, 4).ok());
  EXPECT_EQ(std::filesystem::file_size(path), 5 * SpamIndex::kRecordSize);
  EXPECT_EQ(Look(Loaded(), 4), (Found{true, 4, false}));
  EXPECT_EQ(Look(Loaded(), 1), (Found{true, 1, false}));

  dir.Write("FILED.DAT", std::string(1000, '\xff'));  // no index at all
  EXPECT_EQ(Look(Loaded(), 1), (Found{false, 0, false}));
}

// Only the newest filings are loaded; a file grown past the limit is cut
// down to the newest kKeep records.
TEST_F(SpamIndexTest, GrowthIsBounded) {
  const uint64_t total = SpamIndex::kLimit + 10;
  {
    SpamIndex index = Loaded();
    for (uint64_t d = 1; d <= total; ++d) {
      ASSERT_TRUE(index.AddFiled(RealHost(), d, int32_t(d)).ok());
    }
  }
  const SpamIndex index = Loaded();
  EXPECT_EQ(std::filesystem::file_size(path), SpamIndex::kKeep * SpamIndex::kRecordSize);
  EXPECT_FALSE(dir.Exists("FILED.NEW"));
  EXPECT_EQ(Look(index, total - SpamIndex::kKeep), (Found{false, 0, false}));
  EXPECT_EQ(Look(index, total - SpamIndex::kKeep + 1),
            (Found{true, int32_t(total - SpamIndex::kKeep + 1), false}));
  EXPECT_EQ(Look(index, total), (Found{true, int32_t(total), false}));
  EXPECT_EQ(Look(Loaded(), total), (Found{true, int32_t(total), false}));
}

}  // namespace
}  // namespace js
