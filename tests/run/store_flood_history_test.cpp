// The flood rules over the real state store, run after run, with each
// message stored in the run's batch as it is decided: earlier runs count,
// this run's stored messages are never counted twice, and the windows
// slide with the runs' clock.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rules/flood_limits.h"
#include "run/state_store.h"
#include "run/store_flood_history.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

constexpr int64_t kHour = 3600;
constexpr int64_t kStart = 1797589800;  // 2026-12-18 10:30:00 UTC

struct Message {
  std::string origin;
  std::string area;
  uint64_t text;
};

// One run at `now`: opens the store, decides each message, stores it in a
// batch of two, and gives the kind of each removal ('-' kept, 'F' flood,
// 'X' cross-post).
std::string RunAt(const std::string& path, int64_t now, const std::vector<Message>& messages) {
  FloodDecisions decisions({*ParseFloodLimit("3 2")}, ParseCrossPostLimit("1 24"));
  std::unique_ptr<StateStore> store;
  std::string aside;
  const Retention retention{.window_hours = decisions.LongestWindowHours(), .stats_days = 90};
  EXPECT_TRUE(StateStore::Open(RealHost(), path, StateStore::Mode::kReadWrite, retention, now,
                               &store, &aside)
                  .ok());
  StoreFloodHistory history(*store, now, decisions.LongestWindowHours());
  std::string kinds;
  for (size_t i = 0; i < messages.size(); ++i) {
    const Message& m = messages[i];
    if (i % 2 == 0) {
      EXPECT_TRUE(store->BeginBatch().ok());
    }
    const std::optional<FloodRemoval> removal = decisions.Decide(history, m.origin, m.area, m.text);
    kinds += !removal ? '-' : removal->kind == FloodRemoval::Kind::kFlood ? 'F' : 'X';
    EXPECT_TRUE(store->RecordMessage(m.origin, m.area, m.text, now).ok());
    if (i % 2 == 1 || i + 1 == messages.size()) {
      EXPECT_TRUE(store->CommitBatch().ok());
    }
  }
  EXPECT_TRUE(history.failure().ok()) << history.failure().message();
  return kinds;
}

TEST(StoreFloodHistory, RulesCountEarlierRunsOnceEachAcrossBatches) {
  testing::TempDir dir;
  const std::string path = dir.Path("JUNKSIFT.DB");
  const std::string a = "2:5020/1", b = "2:5020/2";
  EXPECT_EQ(RunAt(path, kStart, {{a, "RU.A", 1}, {a, "RU.A", 2}, {b, "RU.B", 3}}), "---");
  // Within two hours: a's 3rd in RU.A is fine, the 4th a flood; text 3,
  // first seen in RU.B, is a cross-post in RU.C, and again in RU.B fine.
  EXPECT_EQ(
      RunAt(path, kStart + kHour, {{a, "RU.A", 4}, {a, "RU.A", 5}, {b, "RU.C", 3}, {b, "RU.B", 3}}),
      "-FX-");
  // Two hours on, the first run's hour is outside FLOODLIMIT's window, the
  // second's is not; CROSSPOST's 24 hours still hold RU.B first.
  EXPECT_EQ(RunAt(path, kStart + 2 * kHour, {{a, "RU.A", 6}, {a, "RU.A", 7}, {b, "RU.D", 3}}),
            "-FX");
}

}  // namespace
}  // namespace js
