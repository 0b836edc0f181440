// JUNKSIFT.DB in the home directory: what the flood rules need to know
// about earlier runs, and the statistics of past runs.
//
// It holds, for a sliding window (the longest FLOODLIMIT or CROSSPOST
// window), by clock hour:
//   - per origin address and echo area, how many messages came in;
//   - per text fingerprint, the areas and origins it was seen in;
//   - per message counted (its identity, run/flood_key.h), the hours a
//     run met it, so that a message met again is not counted again;
// kept as one row per write batch and hour with the three as blobs
// (run/flood_batch.h): a run writes a few rows, not one per message.
// And, for STATSDAYS days (default 90), one row per run (time, mask,
// messages seen, removed by rule kind, kept, left) and one per removal
// (time, rule kind, configuration line, rule text, origin, area).
//
// A store of the earlier layout (layout 1: a row per origin, area and
// hour, per text, area, origin and hour, and per message) is rewritten in
// the current layout, rows and all, by the first read-write open, in one
// transaction; read-only it is read as it is.
//
// Writes come in batches: BeginBatch, any number of Record calls,
// CommitBatch; each batch is one SQLite transaction.  The flood evidence
// of a batch is gathered in memory and written at the commit (or earlier,
// inside the transaction, when it outgrows kBatchMemory).  The database
// keeps a rollback journal (journal_mode=DELETE) with synchronous=FULL: a
// commit is on disk when CommitBatch returns, and a run killed at any
// moment leaves the previous batch, which the next open restores by
// playing the journal back.  Not WAL: a rollback-journal database is one
// file at rest, opens read-only on a read-only medium or directory (WAL
// needs a writable -shm beside it), and works on every file system the
// home may be on; the one writer at a time that it allows is all a run
// needs.
//
// Opening (Open):
//   - a missing file is created (read-write) or read as empty (read-only);
//   - a file another program holds locked fails at once (busy timeout 0):
//     IsDbLocked;
//   - a damaged file (not a database, corrupt, failing the quick integrity
//     check, or another program's tables) is renamed aside to
//     "<path>.damaged-YYYYMMDD-hhmmss" (never deleted; a hot journal moves
//     with it) and a new store started; *moved_aside names where it went.
//     Opened read-only, nothing is moved: the Status says damaged;
//   - a read-only file or directory, or a full disk: IsDbNotWritable or
//     IsDbFull.
// Readers and the writer: a batch takes the write lock at BeginBatch and
// fails at once when another writer holds it.  Once it holds it, writing
// into the file (at the commit, or when the batch outgrows the cache)
// waits up to kReaderWaitMs for readers (a --dry-run, a statistics report)
// to finish the read they are in; a read-only store waits as long for a
// commit under way.  Only a reader that keeps its read open longer makes
// the batch fail, as locked.
//
// Every failed open or write is a Status the caller reports as one "! "
// line and then runs without the flood rules.  A failed write abandons
// its batch (nothing of it is kept).
//
// Read-only mode (--dry-run, the rule tester) reads the counts and writes
// nothing: the batch calls succeed and store nothing.  It cannot play back
// the journal of a run killed mid-batch: until the next read-write open
// does, such a store fails to open read-only with IsDbNotWritable, and is
// left as it is.
//
// Time is passed in as epoch seconds (UTC); nothing here reads a clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/sqlite_db.h"
#include "rules/flood_window.h"
#include "run/flood_batch.h"

namespace js {

// Why a message was removed.
enum class RemovalKind : int {
  kName = 0,       // a rule on a name (from / to)
  kText = 1,       // a rule on subject or body text
  kAddress = 2,    // a rule on an address
  kFlood = 3,      // FLOODLIMIT
  kCrossPost = 4,  // CROSSPOST
};
constexpr int kRemovalKindCount = 5;
// "name", "text", "address", "flood", "cross-post".
std::string_view RemovalKindName(RemovalKind kind);

// The clock hour an epoch time falls in (hours since the epoch).
constexpr int64_t HourOf(int64_t epoch_seconds) {
  return epoch_seconds >= 0 ? epoch_seconds / 3600 : (epoch_seconds - 3599) / 3600;
}

struct StoredRun {
  int64_t time = 0;                         // epoch seconds at the start of the run
  std::string mask;                         // what the run was asked to walk
  int64_t seen = 0;                         // messages read
  int64_t removed[kRemovalKindCount] = {};  // by RemovalKind
  int64_t kept = 0;                         // messages that went on
  int64_t left = 0;                         // messages not looked at (the run stopped early)
  bool operator==(const StoredRun&) const = default;
};

struct RemovalRecord {
  int64_t time = 0;
  RemovalKind kind = RemovalKind::kText;
  int64_t config_line = 0;  // line number of the rule in the configuration
  std::string rule;         // the rule as written
  std::string origin;       // origin address, "2:5020/1234.5"
  std::string area;         // echo area tag; empty for netmail
  bool operator==(const RemovalRecord&) const = default;
};

// How long rows are kept.
struct Retention {
  int64_t window_hours = 24;  // the longest flood or cross-post window
  int64_t stats_days = 90;    // STATSDAYS: run and removal rows
};

class StateStore {
 public:
  enum class Mode { kReadWrite, kReadOnly };
  static constexpr std::string_view kFileName = "JUNKSIFT.DB";
  static constexpr int kReaderWaitMs = 2000;
  // Flood evidence a batch gathers before it writes some of it.
  static constexpr size_t kBatchMemory = size_t{8} << 20;

  // Opens (and creates or replaces, see above) the store at path.  In
  // read-write mode rows older than the retention are dropped here, at
  // `now`.  *moved_aside is set to where a damaged file went, else cleared.
  static Status Open(Host& host, const std::string& path, Mode mode, const Retention& retention,
                     int64_t now, std::unique_ptr<StateStore>* store, std::string* moved_aside);

  Mode mode() const { return mode_; }

  // ---- Reads (see what earlier batches committed) ----
  // The origin, text and counted-message rows of the last `hours` clock
  // hours up to `now` (the hour of now included), added to *window: all the flood rules ask
  // of earlier runs, read at once.
  Status LoadWindow(int64_t hours, int64_t now, FloodWindow* window);
  // Rows of runs and removals at or after `since`, oldest first.
  Status RunsSince(int64_t since, std::vector<StoredRun>* runs);
  Status RemovalsSince(int64_t since, std::vector<RemovalRecord>* removals);

  // ---- The write batch ----
  // Takes the write lock; fails at once (IsDbLocked) when another program
  // holds it.
  Status BeginBatch();
  // One message that came in (kept or removed): counted for its origin and
  // area, and its text (if it has one) noted for the area.
  Status RecordMessage(std::string_view origin, std::string_view area,
                       std::optional<uint64_t> fingerprint, int64_t when);
  // The same for an origin and area the caller has numbered (densely from
  // 0, one number per pair for as long as the store is open); their names
  // come from SetOriginAreaNames when the batch is written.
  Status RecordMessage(uint32_t origin_area, std::optional<uint64_t> fingerprint, int64_t when);
  void SetOriginAreaNames(FloodBatchBuilder::Names names) { names_ = std::move(names); }
  // The two halves of RecordMessage, for messages gathered first: `count`
  // messages from origin into area, and a text seen in area from origin.
  Status RecordOrigin(std::string_view origin, std::string_view area, int64_t count, int64_t when);
  Status RecordText(uint64_t fingerprint, std::string_view area, std::string_view origin,
                    int64_t when);
  // A message counted (or met again) at `when`: it is known from then for
  // the window's length.
  Status RecordCounted(uint64_t identity, int64_t when);
  Status RecordRemoval(const RemovalRecord& removal);
  Status RecordRun(const StoredRun& run);
  // Makes the batch durable.  On failure nothing of it is kept.
  Status CommitBatch();
  // Drops the open batch, if any.
  void AbandonBatch();
  // Nothing recorded in the open batch yet.
  bool BatchEmpty() const;

  // Drops rows older than the retention, in a batch of its own.
  Status Prune(int64_t now);

 private:
  StateStore(Mode mode, const Retention& retention, std::unique_ptr<SqliteDb> db)
      : mode_(mode), retention_(retention), db_(std::move(db)) {}
  // Checks the file is a sound store of ours and makes its tables when new
  // (or rewrites those of the earlier layout).
  Status Prepare();
  Status QuickCheck();
  Status UpdateLayout();
  Status PrepareWrites();
  // One row of flood evidence, in the open transaction.
  Status WriteBatchRow(int64_t hour, const EncodedFloodBatch& encoded);
  // Hands add the builder for the hour of `when` in the open batch (not
  // in read-only mode), then writes what was gathered when it grew too
  // big.
  template <typename Add>
  Status Record(int64_t when, Add add);
  // Writes the gathered evidence as rows of the open batch.
  Status WritePending();
  // A failed write: the batch is abandoned and the failure returned.
  Status Failed(Status status);
  bool writes() const { return mode_ == Mode::kReadWrite && db_ != nullptr; }

  Mode mode_;
  Retention retention_;
  std::unique_ptr<SqliteDb> db_;                  // null: read-only and no file yet
  int64_t layout_ = 0;                            // PRAGMA user_version of the file
  std::map<int64_t, FloodBatchBuilder> pending_;  // by hour, this batch's
  FloodBatchBuilder::Names names_;
  size_t pending_bytes_ = 0;
  bool wrote_in_batch_ = false;  // rows written since BeginBatch
  SqliteStatement add_batch_;
  SqliteStatement add_removal_;
  SqliteStatement add_run_;
};

}  // namespace js
