// JUNKSIFT.DB between runs: counts by hour over a sliding window on a fake
// clock, a run killed mid-batch, damaged, locked, read-only and full
// stores, and the read-only mode that writes nothing.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/host.h"
#include "platform/sqlite_db.h"
#include "run/state_store.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 24 * kHour;
// 2026-12-18 10:30:00 UTC.
constexpr int64_t kStart = 1797589800;

struct Opened {
  Status status;
  std::unique_ptr<StateStore> store;
  std::string moved_aside;
};

Opened OpenStore(const std::string& path, StateStore::Mode mode = StateStore::Mode::kReadWrite,
                 int64_t now = kStart, Retention retention = {}) {
  Opened o;
  o.status = StateStore::Open(RealHost(), path, mode, retention, now, &o.store, &o.moved_aside);
  return o;
}

std::unique_ptr<StateStore> MustOpen(const std::string& path, int64_t now = kStart,
                                     Retention retention = {}) {
  Opened o = OpenStore(path, StateStore::Mode::kReadWrite, now, retention);
  EXPECT_TRUE(o.status.ok()) << o.status.message();
  EXPECT_EQ(o.moved_aside, "");
  return std::move(o.store);
}

int64_t Count(StateStore& store, std::string_view origin, std::string_view area, int64_t hours,
              int64_t now) {
  FloodWindow window(HourOf(now));
  const Status status = store.LoadWindow(hours, now, &window);
  EXPECT_TRUE(status.ok()) << status.message();
  return window.FromOrigin(origin, area, hours);
}

std::vector<std::string> Areas(StateStore& store, uint64_t fingerprint, int64_t hours,
                               int64_t now) {
  FloodWindow window(HourOf(now));
  const Status status = store.LoadWindow(hours, now, &window);
  EXPECT_TRUE(status.ok()) << status.message();
  return window.AreasOfText(fingerprint, hours);
}

// One batch: `n` messages from origin into area at `when`, text fingerprint
// `text`.
void Post(StateStore& store, std::string_view origin, std::string_view area, uint64_t text,
          int64_t when, int n = 1) {
  ASSERT_TRUE(store.BeginBatch().ok());
  for (int i = 0; i < n; ++i) ASSERT_TRUE(store.RecordMessage(origin, area, text, when).ok());
  ASSERT_TRUE(store.CommitBatch().ok());
}

StoredRun RunRow(int64_t time, int64_t seen) {
  StoredRun run;
  run.time = time;
  run.mask = "*.*";
  run.seen = seen;
  run.removed[static_cast<int>(RemovalKind::kFlood)] = 1;
  run.kept = seen - 1;
  return run;
}

// Three runs, each a new open at a later time: the counts add up across
// runs within the window, the window slides by clock hour, old hour rows go
// when a later run opens, run rows stay for STATSDAYS.
TEST(StateStore, CountsAcrossRunsSlideWithTheClock) {
  TempDir dir;
  const std::string path = dir.Path("JUNKSIFT.DB");
  const Retention retention{.window_hours = 24, .stats_days = 90};
  const std::string a = "2:5020/1234.5", b = "2:5020/99";
  {
    auto store = MustOpen(path, kStart, retention);
    Post(*store, a, "RU.SPAM", 7, kStart, 3);
    Post(*store, b, "RU.SPAM", 7, kStart);
    Post(*store, a, "RU.TALK", 7, kStart);
    ASSERT_TRUE(store->BeginBatch().ok());
    ASSERT_TRUE(store->RecordRun(RunRow(kStart, 5)).ok());
    ASSERT_TRUE(store->CommitBatch().ok());
  }
  const int64_t second = kStart + 2 * kHour;  // 12:30
  {
    auto store = MustOpen(path, second, retention);
    Post(*store, a, "RU.SPAM", 8, second, 2);
    Post(*store, a, "SU.GENERAL", 7, second);
    ASSERT_TRUE(store->BeginBatch().ok());
    ASSERT_TRUE(store->RecordRun(RunRow(second, 3)).ok());
    ASSERT_TRUE(store->CommitBatch().ok());
    EXPECT_EQ(Count(*store, a, "RU.SPAM", 1, second), 2);  // 12:00 on
    EXPECT_EQ(Count(*store, a, "RU.SPAM", 2, second), 2);  // 11:00 on
    EXPECT_EQ(Count(*store, a, "RU.SPAM", 3, second), 5);  // 10:00 on
    EXPECT_EQ(Count(*store, b, "RU.SPAM", 3, second), 1);
    EXPECT_EQ(Count(*store, a, "RU.TALK", 3, second), 1);
    EXPECT_EQ(Count(*store, b, "RU.TALK", 3, second), 0);
    EXPECT_EQ(Areas(*store, 7, 3, second),
              (std::vector<std::string>{"RU.SPAM", "RU.TALK", "SU.GENERAL"}));
    EXPECT_EQ(Areas(*store, 7, 1, second), std::vector<std::string>{"SU.GENERAL"});
    EXPECT_EQ(Areas(*store, 8, 3, second), std::vector<std::string>{"RU.SPAM"});
  }
  // 25 hours after the first run: its hour rows are outside the 24-hour
  // window and dropped at the open, even for a question about 48 hours.
  const int64_t third = kStart + 25 * kHour;
  {
    auto store = MustOpen(path, third, retention);
    EXPECT_EQ(Count(*store, a, "RU.SPAM", 48, third), 2);
    EXPECT_EQ(Count(*store, b, "RU.SPAM", 48, third), 0);
    EXPECT_EQ(Areas(*store, 7, 48, third), std::vector<std::string>{"SU.GENERAL"});
    ASSERT_TRUE(store->BeginBatch().ok());
    ASSERT_TRUE(store->RecordRun(RunRow(third, 0)).ok());
    ASSERT_TRUE(store->CommitBatch().ok());
    std::vector<StoredRun> runs;
    ASSERT_TRUE(store->RunsSince(0, &runs).ok());
    EXPECT_EQ(runs,
              (std::vector<StoredRun>{RunRow(kStart, 5), RunRow(second, 3), RunRow(third, 0)}));
  }
  // 90 days after the second run the first two run rows are gone.
  auto store = MustOpen(path, second + 90 * kDay + 1, retention);
  std::vector<StoredRun> runs;
  ASSERT_TRUE(store->RunsSince(0, &runs).ok());
  EXPECT_EQ(runs, std::vector<StoredRun>{RunRow(third, 0)});
}

// Messages gathered before they are written: counts of several messages
// at once add up with what the hour holds already, and a text seen again
// in the same area is one area.
TEST(StateStore, GatheredCountsAddUpWithinTheHour) {
  TempDir dir;
  auto store = MustOpen(dir.Path("JUNKSIFT.DB"));
  for (const int64_t count : {2, 3}) {
    ASSERT_TRUE(store->BeginBatch().ok());
    ASSERT_TRUE(store->RecordOrigin("1:2/3", "A", count, kStart + count * 60).ok());
    ASSERT_TRUE(store->RecordText(9, "A", "1:2/3", kStart + count * 60).ok());
    ASSERT_TRUE(store->CommitBatch().ok());
  }
  EXPECT_EQ(Count(*store, "1:2/3", "A", 1, kStart), 5);
  EXPECT_EQ(Areas(*store, 9, 1, kStart), std::vector<std::string>{"A"});
}

TEST(StateStore, RemovalRowsComeBackAsWrittenAndAgeOut) {
  TempDir dir;
  const std::string path = dir.Path("JUNKSIFT.DB");
  const RemovalRecord old{kStart, RemovalKind::kAddress, 12, "ADDRESS 2:5020/666", "2:5020/666",
                          ""};
  const RemovalRecord recent{kStart + 10 * kDay, RemovalKind::kCrossPost, 40,
                             "CROSSPOST 3 24",   "2:5020/1234.5",         "RU.SPAM"};
  {
    auto store = MustOpen(path);
    ASSERT_TRUE(store->BeginBatch().ok());
    ASSERT_TRUE(store->RecordRemoval(old).ok());
    ASSERT_TRUE(store->RecordRemoval(recent).ok());
    ASSERT_TRUE(store->CommitBatch().ok());
    std::vector<RemovalRecord> removals;
    ASSERT_TRUE(store->RemovalsSince(kStart + 1, &removals).ok());
    EXPECT_EQ(removals, std::vector<RemovalRecord>{recent});
  }
  auto store = MustOpen(path, kStart + 5 * kDay, Retention{.window_hours = 1, .stats_days = 3});
  std::vector<RemovalRecord> removals;
  ASSERT_TRUE(store->RemovalsSince(0, &removals).ok());
  EXPECT_EQ(removals, std::vector<RemovalRecord>{recent});
}

TEST(StateStore, RecordOutsideABatchIsRefusedAndAnAbandonedBatchLeavesNothing) {
  TempDir dir;
  auto store = MustOpen(dir.Path("JUNKSIFT.DB"));
  EXPECT_FALSE(store->RecordMessage("1:2/3", "A", 1, kStart).ok());
  ASSERT_TRUE(store->BeginBatch().ok());
  ASSERT_TRUE(store->RecordMessage("1:2/3", "A", 1, kStart).ok());
  store->AbandonBatch();
  EXPECT_EQ(Count(*store, "1:2/3", "A", 1, kStart), 0);
}

// A run killed with SIGKILL halfway through a batch big enough that SQLite
// has written into the database file (the journal is hot): the next open
// plays the journal back and finds the previous batch whole.
TEST(StateStore, KilledMidBatchLeavesThePreviousBatch) {
  TempDir dir;
  const std::string path = dir.Path("JUNKSIFT.DB");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::unique_ptr<StateStore> store;
    std::string aside;
    if (!StateStore::Open(RealHost(), path, StateStore::Mode::kReadWrite, {}, kStart, &store,
                          &aside)
             .ok()) {
      ::_exit(1);
    }
    bool ok = store->BeginBatch().ok();
    for (int i = 0; i < 3 && ok; ++i) ok = store->RecordMessage("1:2/3", "A", 1, kStart).ok();
    ok = ok && store->CommitBatch().ok() && store->BeginBatch().ok();
    // More than the page cache holds, so pages go into the file before
    // the commit.
    const std::string long_area(300, 'X');
    for (int i = 0; i < 70000 && ok; ++i) {
      ok = store->RecordMessage("1:2/3", long_area + std::to_string(i), uint64_t(i), kStart).ok() &&
           store->RecordMessage("1:2/3", "A", 2, kStart).ok();
    }
    if (!ok) ::_exit(2);
    ::kill(::getpid(), SIGKILL);
    ::_exit(3);
  }
  int wait_status = 0;
  ASSERT_EQ(::waitpid(pid, &wait_status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(wait_status)) << "child exit " << WEXITSTATUS(wait_status);
  EXPECT_TRUE(dir.Exists("JUNKSIFT.DB-journal"));  // it died with changes in the file
  // A reader cannot play the journal back: it says so and touches nothing.
  const Opened reader = OpenStore(path, StateStore::Mode::kReadOnly);
  EXPECT_TRUE(IsDbNotWritable(reader.status)) << reader.status.message();
  EXPECT_EQ(reader.moved_aside, "");
  EXPECT_TRUE(dir.Exists("JUNKSIFT.DB-journal"));

  auto store = MustOpen(path);
  EXPECT_EQ(Count(*store, "1:2/3", "A", 1, kStart), 3);
  EXPECT_EQ(Areas(*store, 2, 1, kStart), std::vector<std::string>{});
  EXPECT_FALSE(dir.Exists("JUNKSIFT.DB-journal"));
  Post(*store, "1:2/3", "A", 1, kStart);
  EXPECT_EQ(Count(*store, "1:2/3", "A", 1, kStart), 4);
}

// A store whose file holds many pages, for cutting short.
void WriteBigStore(const std::string& path) {
  auto store = MustOpen(path);
  ASSERT_TRUE(store->BeginBatch().ok());
  for (int i = 0; i < 2000; ++i) {
    ASSERT_TRUE(
        store->RecordMessage("1:2/3", "AREA" + std::to_string(i), uint64_t(i), kStart).ok());
  }
  ASSERT_TRUE(store->CommitBatch().ok());
}

// Whatever is wrong with the file, it is renamed aside with its bytes and
// a new store begins; opened read-only, the damage is reported and nothing
// moves.
TEST(StateStore, DamagedFileIsMovedAsideAndANewStoreStarted) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> damage;
  };
  const Case cases[] = {
      {"garbage bytes",
       [](const std::string& path) {
         std::FILE* f = std::fopen(path.c_str(), "wb");
         for (int i = 0; i < 5000; ++i) std::fputs("SEEN-BY: 5020/1 ", f);
         std::fclose(f);
       }},
      {"truncated",
       [](const std::string& path) {
         WriteBigStore(path);
         fs::resize_file(path, fs::file_size(path) / 3);
       }},
      {"pages overwritten",
       [](const std::string& path) {
         WriteBigStore(path);
         std::FILE* f = std::fopen(path.c_str(), "r+b");
         std::fseek(f, 4096 * 3, SEEK_SET);
         for (int i = 0; i < 4096 * 4; ++i) std::fputc(0x5A, f);
         std::fclose(f);
       }},
      {"another program's database",
       [](const std::string& path) {
         std::unique_ptr<SqliteDb> db;
         ASSERT_TRUE(SqliteDb::Open(path, SqliteDb::Access::kReadWriteCreate, &db).ok());
         ASSERT_TRUE(db->Exec("CREATE TABLE nodelist(address TEXT)").ok());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.Path("JUNKSIFT.DB");
    c.damage(path);
    const std::string bytes = TempDir::ReadFile(path);

    Opened reader = OpenStore(path, StateStore::Mode::kReadOnly);
    EXPECT_TRUE(IsDbDamaged(reader.status)) << reader.status.message();
    EXPECT_EQ(reader.moved_aside, "");
    EXPECT_EQ(TempDir::ReadFile(path), bytes);

    Opened o = OpenStore(path);
    ASSERT_TRUE(o.status.ok()) << o.status.message();
    EXPECT_EQ(o.moved_aside, path + ".damaged-20261218-103000");
    EXPECT_EQ(TempDir::ReadFile(o.moved_aside), bytes);
    EXPECT_EQ(Count(*o.store, "1:2/3", "AREA1", 1, kStart), 0);
    Post(*o.store, "1:2/3", "A", 1, kStart);
    EXPECT_EQ(Count(*o.store, "1:2/3", "A", 1, kStart), 1);
  }
}

TEST(StateStore, SecondDamageInTheSameSecondGetsItsOwnName) {
  TempDir dir;
  const std::string path = dir.Path("JUNKSIFT.DB");
  dir.Write("JUNKSIFT.DB", std::string(4096, 'a'));
  ASSERT_EQ(OpenStore(path).moved_aside, path + ".damaged-20261218-103000");
  dir.Write("JUNKSIFT.DB", std::string(4096, 'b'));
  ASSERT_EQ(OpenStore(path).moved_aside, path + ".damaged-20261218-103000.2");
  EXPECT_EQ(dir.Read("JUNKSIFT.DB.damaged-20261218-103000"), std::string(4096, 'a'));
}

// Another program in a write transaction: the open (which prunes) and a
// batch fail at once, with the lock named; reading still works.
TEST(StateStore, LockedByAnotherProgramFailsAtOnce) {
  TempDir dir;
  const std::string path = dir.Path("JUNKSIFT.DB");
  auto store = MustOpen(path);
  Post(*store, "1:2/3", "A", 1, kStart);
  std::unique_ptr<SqliteDb> other;
  ASSERT_TRUE(SqliteDb::Open(path, SqliteDb::Access::kReadWrite, &other).ok());
  ASSERT_TRUE(other->BeginWrite().ok());
  ASSERT_TRUE(other->Exec("DELETE FROM flood_batches").ok());

  const Status batch = store->BeginBatch();
  EXPECT_TRUE(IsDbLocked(batch)) << batch.message();
  EXPECT_NE(batch.message().find(path), std::string::npos);
  EXPECT_EQ(ReasonText(batch), "database is locked");
  Opened second = OpenStore(path);
  EXPECT_TRUE(IsDbLocked(second.status)) << second.status.message();
  EXPECT_EQ(second.moved_aside, "");
  Opened reader = OpenStore(path, StateStore::Mode::kReadOnly);
  ASSERT_TRUE(reader.status.ok()) << reader.status.message();
  EXPECT_EQ(Count(*reader.store, "1:2/3", "A", 1, kStart), 1);
}

// A reader in the middle of a read when a batch commits: the commit waits
// for it instead of failing and losing the batch.
TEST(StateStore, BatchWaitsForAReaderToFinish) {
  TempDir dir;
  const std::string path = dir.Path("JUNKSIFT.DB");
  auto store = MustOpen(path);
  Post(*store, "1:2/3", "A", 1, kStart);
  std::unique_ptr<SqliteDb> reader;
  ASSERT_TRUE(SqliteDb::Open(path, SqliteDb::Access::kReadOnly, &reader).ok());
  ASSERT_TRUE(reader->BeginRead().ok());
  ASSERT_TRUE(reader->Exec("SELECT count(*) FROM flood_batches").ok());  // holds its read lock
  std::thread finish([&reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    reader->Rollback();
  });
  Status status = store->BeginBatch();
  if (status.ok()) status = store->RecordMessage("1:2/3", "A", 1, kStart);
  if (status.ok()) status = store->CommitBatch();
  finish.join();
  EXPECT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(Count(*store, "1:2/3", "A", 1, kStart), 2);
}

bool Counted(StateStore& store, uint64_t identity, int64_t now) {
  FloodWindow window(HourOf(now));
  const Status status = store.LoadWindow(24, now, &window);
  EXPECT_TRUE(status.ok()) << status.message();
  return window.Counted(identity);
}

void Meet(StateStore& store, uint64_t identity, int64_t when) {
  ASSERT_TRUE(store.BeginBatch().ok());
  ASSERT_TRUE(store.RecordCounted(identity, when).ok());
  ASSERT_TRUE(store.CommitBatch().ok());
}

// The messages counted: met again within the window they are known, from
// the latest meeting on, and gone with the window after it.
TEST(StateStore, CountedMessagesSlideWithTheLastMeeting) {
  TempDir dir;
  const std::string path = dir.Path("JUNKSIFT.DB");
  {
    std::unique_ptr<StateStore> store = MustOpen(path);
    Meet(*store, 0xFFFFFFFFFFFFFFF1ull, kStart);  // above the signed range
    Meet(*store, 7, kStart);
    EXPECT_TRUE(Counted(*store, 0xFFFFFFFFFFFFFFF1ull, kStart + kHour));
    Meet(*store, 7, kStart + 20 * kHour);  // met again
    Meet(*store, 7, kStart + kHour);       // a clock set back keeps the latest
  }
  std::unique_ptr<StateStore> store = MustOpen(path, kStart + 30 * kHour, Retention{});
  EXPECT_FALSE(Counted(*store, 0xFFFFFFFFFFFFFFF1ull, kStart + 30 * kHour));
  EXPECT_TRUE(Counted(*store, 7, kStart + 30 * kHour));
  EXPECT_FALSE(Counted(*store, 8, kStart + 30 * kHour));
}

// A store of the earlier layout (a row per origin, area and hour, per text
// and per message; the last table missing in the oldest): read-only it is
// read as it is and left alone; the first read-write open rewrites it, and
// every count, text and message is still known.
TEST(StateStore, StoreOfTheEarlierLayoutIsReadAndRewritten) {
  for (const bool with_counted : {true, false}) {
    SCOPED_TRACE(with_counted ? "with messages_counted" : "without messages_counted");
    TempDir dir;
    const std::string path = dir.Path("JUNKSIFT.DB");
    {
      std::unique_ptr<SqliteDb> db;
      ASSERT_TRUE(SqliteDb::Open(path, SqliteDb::Access::kReadWriteCreate, &db).ok());
      const int64_t hour = HourOf(kStart), before = HourOf(kStart) - 3;
      std::string sql = R"sql(
CREATE TABLE origin_hours(
  origin TEXT NOT NULL, area TEXT NOT NULL, hour INTEGER NOT NULL, count INTEGER NOT NULL,
  PRIMARY KEY(origin, area, hour)) WITHOUT ROWID;
CREATE INDEX origin_hours_by_hour ON origin_hours(hour);
CREATE TABLE text_seen(
  fingerprint INTEGER NOT NULL, area TEXT NOT NULL, origin TEXT NOT NULL, hour INTEGER NOT NULL,
  PRIMARY KEY(fingerprint, area, origin, hour)) WITHOUT ROWID;
CREATE INDEX text_seen_by_hour ON text_seen(hour);
CREATE TABLE runs(
  id INTEGER PRIMARY KEY, time INTEGER NOT NULL, mask TEXT NOT NULL, seen INTEGER NOT NULL,
  removed_name INTEGER NOT NULL, removed_text INTEGER NOT NULL, removed_address INTEGER NOT NULL,
  removed_flood INTEGER NOT NULL, removed_cross_post INTEGER NOT NULL,
  kept INTEGER NOT NULL, left_over INTEGER NOT NULL);
CREATE TABLE removals(
  id INTEGER PRIMARY KEY, time INTEGER NOT NULL, kind INTEGER NOT NULL,
  config_line INTEGER NOT NULL, rule TEXT NOT NULL, origin TEXT NOT NULL, area TEXT NOT NULL);
PRAGMA user_version = 1;
)sql";
      sql += "INSERT INTO origin_hours VALUES('1:2/3', 'A', " + std::to_string(before) + ", 2), " +
             "('1:2/3', 'A', " + std::to_string(hour) + ", 3), ('1:2/4', 'B', " +
             std::to_string(hour) + ", 1);";
      sql += "INSERT INTO text_seen VALUES(-5, 'B', '1:2/4', " + std::to_string(before) +
             "), (-5, 'A', '1:2/3', " + std::to_string(hour) + ");";
      sql += "INSERT INTO runs VALUES(1, " + std::to_string(kStart - 60) +
             ", '*.*', 6, 0, 1, 0, 0, 0, 5, 0);";
      if (with_counted) {
        sql +=
            "CREATE TABLE messages_counted(identity INTEGER PRIMARY KEY, hour INTEGER NOT NULL);"
            "INSERT INTO messages_counted VALUES(-9, " +
            std::to_string(hour) + ");";
      }
      ASSERT_TRUE(db->Exec(sql).ok());
    }
    const auto check = [&](StateStore& store) {
      EXPECT_EQ(Count(store, "1:2/3", "A", 1, kStart), 3);
      EXPECT_EQ(Count(store, "1:2/3", "A", 24, kStart), 5);
      EXPECT_EQ(Count(store, "1:2/4", "B", 24, kStart), 1);
      EXPECT_EQ(Areas(store, static_cast<uint64_t>(-5), 24, kStart),
                (std::vector<std::string>{"B", "A"}));
      EXPECT_EQ(Counted(store, static_cast<uint64_t>(-9), kStart), with_counted);
      std::vector<StoredRun> runs;
      EXPECT_TRUE(store.RunsSince(0, &runs).ok());
      EXPECT_EQ(runs.size(), 1u);
    };
    const std::string bytes = TempDir::ReadFile(path);
    {
      Opened reader = OpenStore(path, StateStore::Mode::kReadOnly);
      ASSERT_TRUE(reader.status.ok()) << reader.status.message();
      check(*reader.store);
    }
    EXPECT_EQ(TempDir::ReadFile(path), bytes);

    std::unique_ptr<StateStore> store = MustOpen(path);
    check(*store);
    Meet(*store, 11, kStart);
    EXPECT_TRUE(Counted(*store, 11, kStart));
    store.reset();
    std::unique_ptr<SqliteDb> db;
    ASSERT_TRUE(SqliteDb::Open(path, SqliteDb::Access::kReadOnly, &db).ok());
    SqliteStatement tables;
    ASSERT_TRUE(db->Prepare("SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master "
                            "WHERE type = 'table' ORDER BY name)",
                            &tables)
                    .ok());
    bool row = false;
    ASSERT_TRUE(tables.Step(&row).ok());
    EXPECT_EQ(tables.ColumnText(0), "flood_batches removals runs");
  }
}

// A row of flood counts that cannot be read (written by something else, or
// damaged inside a sound database file) fails the read as damaged, and
// never reads past its bytes.
TEST(StateStore, UnreadableRowOfFloodCountsFailsTheRead) {
  TempDir dir;
  const std::string path = dir.Path("JUNKSIFT.DB");
  Post(*MustOpen(path), "1:2/3", "A", 1, kStart);
  {
    std::unique_ptr<SqliteDb> db;
    ASSERT_TRUE(SqliteDb::Open(path, SqliteDb::Access::kReadWrite, &db).ok());
    ASSERT_TRUE(db->Exec("INSERT INTO flood_batches(hour, origins, texts, counted) VALUES(" +
                         std::to_string(HourOf(kStart)) + ", x'05312E322F33', x'', x'')")
                    .ok());
  }
  auto store = MustOpen(path);
  FloodWindow window(HourOf(kStart));
  const Status status = store->LoadWindow(1, kStart, &window);
  EXPECT_TRUE(IsDbDamaged(status)) << status.message();
}

// Read-only mode: the counts are read, the batch calls succeed, and the
// file stays byte for byte as it was; no file is made where there is none.
TEST(StateStore, ReadOnlyModeReadsAndWritesNothing) {
  TempDir dir;
  const std::string path = dir.Path("JUNKSIFT.DB");
  Opened none = OpenStore(path, StateStore::Mode::kReadOnly);
  ASSERT_TRUE(none.status.ok()) << none.status.message();
  EXPECT_EQ(Count(*none.store, "1:2/3", "A", 1, kStart), 0);
  Post(*none.store, "1:2/3", "A", 1, kStart);
  EXPECT_FALSE(dir.Exists("JUNKSIFT.DB"));

  Post(*MustOpen(path), "1:2/3", "A", 1, kStart);
  const std::string bytes = TempDir::ReadFile(path);
  Opened reader = OpenStore(path, StateStore::Mode::kReadOnly, kStart + kHour);
  ASSERT_TRUE(reader.status.ok()) << reader.status.message();
  EXPECT_EQ(Count(*reader.store, "1:2/3", "A", 2, kStart + kHour), 1);
  Post(*reader.store, "1:2/3", "A", 1, kStart + kHour, 5);
  ASSERT_TRUE(reader.store->Prune(kStart + 1000 * kDay).ok());
  EXPECT_EQ(Count(*reader.store, "1:2/3", "A", 2, kStart + kHour), 1);
  EXPECT_EQ(TempDir::ReadFile(path), bytes);
}

// Root writes anything, so each open runs in a child that gives up root.
TEST(StateStore, ReadOnlyFileOrDirectoryIsNotWritable) {
  struct Case {
    const char* name;
    mode_t dir_mode;
    bool file_there;
    mode_t file_mode;
  };
  for (const Case& c : {Case{"read-only file", 0755, true, 0444},
                        Case{"read-only directory, no file", 0555, false, 0},
                        Case{"read-only directory, file there", 0555, true, 0666}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.Path("JUNKSIFT.DB");
    if (c.file_there) {
      MustOpen(path);
      ASSERT_EQ(::chmod(path.c_str(), c.file_mode), 0);
    }
    ASSERT_EQ(::chmod(dir.path().c_str(), c.dir_mode), 0);
    EXPECT_EXIT(
        {
          if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
          Opened o = OpenStore(path);
          Status status = o.status;
          if (status.ok()) {
            status = o.store->BeginBatch();
            if (status.ok()) status = o.store->RecordMessage("1:2/3", "A", 1, kStart);
            if (status.ok()) status = o.store->CommitBatch();
          }
          ::_exit(IsDbNotWritable(status) ? 0 : 10 + status.number());
        },
        ::testing::ExitedWithCode(0), "");
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    EXPECT_EQ(fs::exists(path), c.file_there);
  }
}

// A full disk: a small tmpfs mounted for the test fills up mid-batch; the
// batch fails as full, and the store holds the batch before it.
TEST(StateStore, FullDiskFailsTheBatchAndKeepsThePreviousOne) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  TempDir dir;
  dir.MakeDir("small");
  const std::string mount_point = dir.Path("small");
  if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{mount_point};
  const std::string path = mount_point + "/JUNKSIFT.DB";
  auto store = MustOpen(path);
  Post(*store, "1:2/3", "A", 1, kStart, 2);

  Status status = store->BeginBatch();
  const std::string long_area(300, 'Y');
  for (int i = 0; status.ok() && i < 5000; ++i) {
    status = store->RecordMessage("1:2/3", long_area + std::to_string(i), uint64_t(i), kStart);
  }
  if (status.ok()) status = store->CommitBatch();
  EXPECT_TRUE(IsDbFull(status)) << status.message();
  EXPECT_EQ(Count(*store, "1:2/3", "A", 1, kStart), 2);
  EXPECT_EQ(Count(*MustOpen(path), "1:2/3", "A", 1, kStart), 2);
}

}  // namespace
}  // namespace js
