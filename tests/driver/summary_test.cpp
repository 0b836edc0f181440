/*
 * Fills RunCounters by hand and compares the report SummaryLines builds from them and the elapsed
 * seconds. Averages and ratios are whole numbers with the fraction dropped, and dots group the
 * thousands. The cases differ in which counters are zero, since that decides which lines appear at
 * all.
 */
#include "driver/summary.h"

#include <gtest/gtest.h>

namespace js {
namespace {

// A packet count of zero gives no report, even with archives counted and time elapsed.
TEST(SummaryLines, NothingWithoutPackets) {
  RunCounters c;
  c.archive_count = 2;
  c.archive_bytes = 5000;
  EXPECT_TRUE(SummaryLines(c, 3).empty());
}

// Worked figures: 10000 / 3 archives gives 3.333, 4 packets / 3 gives 1, 1234567 messages / 3
// gives 411.522, and 10000 * 100 / 40000 gives 25%. The average message size is 40000 / 1234567,
// which drops to 0.
TEST(SummaryLines, BundlesAndPackets) {
  RunCounters c;
  c.archive_count = 3;
  c.archive_bytes = 10000;
  c.packet_count = 4;
  c.packet_bytes = 40000;
  c.message_count = 1234567;
  c.spam_count = 7;
  const std::vector<std::string> expected = {
      "",
      "  Spam messages removed     :              7",
      "  Archives                  :              3",
      "  Archive size              :        10.000b",
      "  Average archive size      :         3.333b",
      "  PKT files                 :              4",
      "  PKT size                  :        40.000b",
      "  PKT files in each archive :              1",
      "  Average PKT size          :        10.000b",
      "  Total messages            :      1.234.567",
      "  Average message size      :             0b",
      "  Messages in each archive  :        411.522",
      "  Compression ratio         :            25% (Less=better)",
      "  Seconds used              :             12",
  };
  EXPECT_EQ(SummaryLines(c, 12), expected);
}

// With no archives, the lines that would divide by their count are absent; with no messages, so is
// the average message size. The ratio divides by the packet bytes, 0 * 100 / 3000, so it stays in
// as 0%.
TEST(SummaryLines, BarePacketsLeaveOutThePerArchiveLines) {
  RunCounters c;
  c.packet_count = 2;
  c.packet_bytes = 3000;
  const std::vector<std::string> expected = {
      "",
      "  Spam messages removed     :              0",
      "  Archives                  :              0",
      "  Archive size              :             0b",
      "  PKT files                 :              2",
      "  PKT size                  :         3.000b",
      "  Average PKT size          :         1.500b",
      "  Total messages            :              0",
      "  Compression ratio         :             0% (Less=better)",
      "  Seconds used              :              0",
  };
  EXPECT_EQ(SummaryLines(c, 0), expected);
}

// 30000000 * 100 is 3000000000, above the signed 32-bit maximum of 2147483647, so the product
// needs a wider type to give 50% when divided by 60000000.
TEST(SummaryLines, CompressionRatioDoesNotWrapForLargeRuns) {
  RunCounters c;
  c.archive_count = 1;
  c.archive_bytes = 30000000;  // x 100 passes the 32-bit range
  c.packet_count = 1;
  c.packet_bytes = 60000000;
  std::vector<std::string> lines = SummaryLines(c, 0);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "  Compression ratio         :            50% (Less=better)"),
            lines.end());
}

}  // namespace
}  // namespace js
