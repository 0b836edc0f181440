// The statistics report: per-day table and bar chart from run rows on
// local days, the top lists from removal rows, the block of one run's
// report, and 80 columns whatever the rules' texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "run/state_store.h"
#include "run/stats_report.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

// Builds run rows and removal rows around one fixed clock and compares the returned report lines
// with literal text, so a changed column width or sort order shows up as a failure. The first
// three tests hand the rows straight to the formatting functions; the last one writes them through
// a state store and reads the report back. Runs and removals are independent inputs: the table's
// counts come from the former and the ranked lists from the latter, and nothing here requires the
// two to agree.
constexpr int64_t kDay = 86400;
// 2026-12-18 10:30:00 UTC.
constexpr int64_t kNow = 1797589800;
// 1797552000 is exactly 20805 days of 86400 seconds, so offsets from it land at known UTC clock
// times.
constexpr int64_t kToday = kNow - 10 * 3600 - 30 * 60;  // its midnight

// The slots of `removed` follow the table's columns: Name, Text, Address, Flood, X-post. The copy
// has no bounds check, so pass at most five counts; with fewer, the later slots keep the values
// StoredRun starts with.
StoredRun RunAt(int64_t time, int64_t seen, std::vector<int64_t> removed, int64_t kept) {
  StoredRun run;
  run.time = time;
  run.seen = seen;
  for (size_t k = 0; k < removed.size(); ++k) run.removed[k] = removed[k];
  run.kept = kept;
  return run;
}

// The kind is fixed to kText, so lists built from these rows can differ only by line, rule, origin
// and area.
RemovalRecord RemovalAt(int64_t time, int line, std::string rule, std::string origin,
                        std::string area) {
  return {time, RemovalKind::kText, line, std::move(rule), std::move(origin), std::move(area)};
}

TEST(StatsReport, TableAndBarsPerLocalDay) {
  const std::vector<StoredRun> runs = {
      RunAt(kToday - 5 * kDay, 999, {9, 9, 9, 9, 9}, 954),       // before the 3 days
      RunAt(kToday - 2 * kDay + 60, 100, {1, 2, 3, 4, 10}, 80),  // 20 removed
      RunAt(kToday - 2 * kDay + 7200, 50, {0, 0, 0, 0, 0}, 50),
      RunAt(kToday - 30 * 60, 40, {0, 10, 0, 0, 0}, 30),  // 23:30 UTC: today at UTC+1
      RunAt(kToday + 600, 7, {0, 0, 1, 0, 0}, 6),
  };
  // The last argument is the local offset in seconds east of UTC. With 3600 the run at 23:30 joins
  // the one at 00:10 UTC, giving 40 + 7 = 47 seen and 10 + 1 = 11 removed on the 18th. The busiest
  // day, with 20 removals, fills the 61-column bar; 11 * 61 / 20 = 33.55 is drawn as 34. With no
  // removal rows the three list titles still appear.
  const std::vector<std::string> lines = StatsReport(runs, {}, kNow, 3, 3600);
  const std::vector<std::string> expected = {
      "Statistics of the last 3 days",
      "Day            Seen     Name     Text  Address    Flood   X-post     Kept",
      "2026-12-16      150        1        2        3        4       10      130",
      "2026-12-17        0        0        0        0        0        0        0",
      "2026-12-18       47        0       10        1        0        0       36",
      "Total           197        1       12        4        4       10      166",
      "",
      "Removals per day",
      "2026-12-16 " + std::string(61, '#') + "      20",
      "2026-12-17 " + std::string(61, ' ') + "       0",
      "2026-12-18 " + std::string(34, '#') + std::string(27, ' ') + "      11",
      "",
      "Top rules by removals",
      "Top origin addresses by removals",
      "Top areas by removals",
  };
  EXPECT_EQ(lines, expected);
  // At UTC the 23:30 run belongs to the day before.
  EXPECT_EQ(StatsReport(runs, {}, kNow, 3)[3],
            "2026-12-17       40        0       10        0        0        0       30");
}

TEST(StatsReport, TopListsCountRemovalsOfTheDaysAndStayWithin80Columns) {
  std::vector<RemovalRecord> removals;
  // Twelve origins, the n-th removed n times by rule n % 3, in area n % 2.
  for (int n = 1; n <= 12; ++n) {
    for (int i = 0; i < n; ++i) {
      // All three rules share one text, so only the line number keeps them apart in the ranking.
      // The 200 x's make an uncut row far wider than 80 columns.
      removals.push_back(RemovalAt(kNow - 3600, 10 + n % 3, "KILLTEXT " + std::string(200, 'x'),
                                   "2:5020/" + std::to_string(n), n % 2 ? "RU.SPAM" : ""));
    }
  }
  // Eight days back is outside the default period, so this row must appear in no list.
  removals.push_back(RemovalAt(kNow - 8 * kDay, 99, "OLD", "1:1/1", "OLD.AREA"));
  const std::vector<std::string> lines =
      StatsReport({RunAt(kNow, 1, {1000000}, 0)}, removals, kNow);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;

  // Collects the rows under a title, which must be present in the report. Rows start with a space
  // and titles do not, so the scan stops at the next title even with no blank line between.
  auto block = [&](const std::string& title) {
    auto at = std::find(lines.begin(), lines.end(), title);
    std::vector<std::string> rows;
    for (++at; at != lines.end() && !at->empty() && (*at)[0] == ' '; ++at) rows.push_back(*at);
    return rows;
  };
  const std::vector<std::string> origins = block("Top origin addresses by removals");
  // Twelve origins compete for ten places, so those with 1 and 2 removals drop out and the last
  // row shows 3.
  ASSERT_EQ(origins.size(), 10u);
  EXPECT_EQ(origins.front(), "     12  2:5020/12");
  EXPECT_EQ(origins.back(), "      3  2:5020/3");
  const std::vector<std::string> rules = block("Top rules by removals");
  ASSERT_EQ(rules.size(), 3u);  // lines 10, 11 and 12; line 99 is too old
  EXPECT_EQ(rules[0].substr(0, 24), "     30  line 10: KILLTE");  // 3+6+9+12
  EXPECT_EQ(rules[1].substr(0, 24), "     26  line 12: KILLTE");  // 2+5+8+11
  EXPECT_EQ(block("Top areas by removals"),
            (std::vector<std::string>{"     42  (netmail)", "     36  RU.SPAM"}));
}

TEST(StatsReport, RunBlockNamesTheTopFiveOriginsAndRules) {
  // With no removals the block is empty, without even its titles, unlike the full report.
  EXPECT_EQ(RunTopReport({}), std::vector<std::string>{});
  std::vector<RemovalRecord> removals;
  // Origin n and rule line n both get n removals, so of the seven the five largest, 7 down to 3,
  // remain in each list.
  for (int n = 1; n <= 7; ++n) {
    for (int i = 0; i < n; ++i) {
      removals.push_back(RemovalAt(kNow, n, "FLOODLIMIT " + std::to_string(n) + " 1",
                                   "2:5020/" + std::to_string(n), "RU.SPAM"));
    }
  }
  const std::vector<std::string> expected = {
      "Top origin addresses by removals",
      "      7  2:5020/7",
      "      6  2:5020/6",
      "      5  2:5020/5",
      "      4  2:5020/4",
      "      3  2:5020/3",
      "Top rules by removals",
      "      7  line 7: FLOODLIMIT 7 1",
      "      6  line 6: FLOODLIMIT 6 1",
      "      5  line 5: FLOODLIMIT 5 1",
      "      4  line 4: FLOODLIMIT 4 1",
      "      3  line 3: FLOODLIMIT 3 1",
  };
  EXPECT_EQ(RunTopReport(removals), expected);
}

TEST(StatsReport, LoadsItsRowsFromTheStore) {
  // Declared before the store so that it is destroyed after it, and the database is closed before
  // its directory goes.
  testing::TempDir dir;
  std::unique_ptr<StateStore> store;
  std::string aside;
  ASSERT_TRUE(StateStore::Open(RealHost(), dir.Path("JUNKSIFT.DB"), StateStore::Mode::kReadWrite,
                               {}, kNow, &store, &aside)
                  .ok());
  ASSERT_TRUE(store->BeginBatch().ok());
  ASSERT_TRUE(store->RecordRun(RunAt(kNow - 60, 12, {0, 0, 0, 2, 0}, 10)).ok());
  // One removal row against a run that counted two flood removals: the table below must show 2 and
  // the list 1, which proves that each is read from its own rows.
  ASSERT_TRUE(
      store->RecordRemoval({kNow - 60, RemovalKind::kFlood, 4, "FLOODLIMIT 1 1", "1:2/3", "A"})
          .ok());
  ASSERT_TRUE(store->CommitBatch().ok());
  std::vector<std::string> lines;
  ASSERT_TRUE(LoadStatsReport(*store, kNow, 2, 0, &lines).ok());
  // Stops the test before lines[3] could be read out of range. With two days, that index is the
  // second day's row, after the title, the header and the 17th.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[3], "2026-12-18       12        0        0        0        2        0       10");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "      1  line 4: FLOODLIMIT 1 1"), lines.end());
}

}  // namespace
}  // namespace js
