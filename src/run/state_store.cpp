/*
 * Keeps flood evidence and run statistics in one SQLite file, which Open checks, brings to the
 * current layout and prunes before a read-write caller gets it. Flood records pass through Record
 * into one builder per clock hour in pending_, and WritePending turns these into rows; removals
 * and runs are inserted at once, in the same transaction. BeginBatch must come first, and
 * CommitBatch writes what is still gathered before it commits. A failed write ends in Failed,
 * which rolls back and empties pending_. Reads go to the database and do not look at pending_.
 */
#include "run/state_store.h"

#include <cstdint>
#include <map>
#include <utility>

#include "support/civil_time.h"

namespace js {

namespace {

// The layout this program writes; PRAGMA user_version holds it.
constexpr int64_t kLayout = 2;
// The layout before the flood evidence went into batch rows.
constexpr int64_t kLayoutRowPerMessage = 1;

// The hour is indexed but not unique: two batches within one hour, or one batch that outgrew
// kBatchMemory, leave a row each, and LoadWindow adds them all up. The index serves its range
// query and the delete in Prune.
constexpr std::string_view kFloodBatchesTable = R"sql(
CREATE TABLE flood_batches(
  id INTEGER PRIMARY KEY, hour INTEGER NOT NULL,
  origins BLOB NOT NULL, texts BLOB NOT NULL, counted BLOB NOT NULL);
CREATE INDEX flood_batches_by_hour ON flood_batches(hour);
)sql";

// The kind column holds the number of a RemovalKind, and the removed_ columns follow the enum's
// order, so renumbering the enum would change the meaning of rows already stored.
constexpr std::string_view kStatisticsTables = R"sql(
CREATE TABLE runs(
  id INTEGER PRIMARY KEY, time INTEGER NOT NULL, mask TEXT NOT NULL, seen INTEGER NOT NULL,
  removed_name INTEGER NOT NULL, removed_text INTEGER NOT NULL, removed_address INTEGER NOT NULL,
  removed_flood INTEGER NOT NULL, removed_cross_post INTEGER NOT NULL,
  kept INTEGER NOT NULL, left_over INTEGER NOT NULL);
CREATE INDEX runs_by_time ON runs(time);
CREATE TABLE removals(
  id INTEGER PRIMARY KEY, time INTEGER NOT NULL, kind INTEGER NOT NULL,
  config_line INTEGER NOT NULL, rule TEXT NOT NULL, origin TEXT NOT NULL, area TEXT NOT NULL);
CREATE INDEX removals_by_time ON removals(time);
)sql";

// From the earlier layout to this one, once its rows are read.
constexpr std::string_view kDropRowPerMessageTables = R"sql(
DROP TABLE origin_hours;
DROP TABLE text_seen;
DROP TABLE IF EXISTS messages_counted;
)sql";

// Files SQLite keeps beside the database; a hot journal belongs to the
// database it was written for and moves with it.
constexpr std::string_view kCompanions[] = {"-journal", "-wal", "-shm"};

Status Damaged(const std::string& path, std::string reason) {
  return Status::Error(kDosInvalidFormat, "damaged state store: " + path + ": " + reason,
                       std::move(reason));
}

// Renames the damaged store and its companions to a free
// "<path>.damaged-<stamp>[.N]" name; the journal goes first, so that a stop
// halfway never leaves it beside a new database it does not belong to.
Status MoveAside(Host& host, const std::string& path, int64_t now, std::string* moved_to) {
  const std::string base = path + ".damaged-" + CompactStamp(CivilTimeOf(now));
  std::string aside = base;
  // The first free name is taken: base itself, then base.2, base.3 and so on. Only the main name
  // is probed; the renames refuse to replace a companion that is already there.
  for (int n = 2; host.FileExists(aside); ++n) aside = base + "." + std::to_string(n);
  for (std::string_view companion : kCompanions) {
    const std::string from = path + std::string(companion);
    if (!host.FileExists(from)) continue;
    Status moved = host.RenameNoReplace(from, aside + std::string(companion));
    if (!moved.ok()) return moved;
  }
  // The database goes last, and *moved_to is set only once it has moved, so an error up to here
  // leaves the main file under its old name.
  Status moved = host.RenameNoReplace(path, aside);
  if (!moved.ok()) return moved;
  *moved_to = aside;
  return Status::Ok();
}

// Runs a statement that gives one integer.
Status QueryInt(SqliteDb& db, std::string_view sql, int64_t* value) {
  // A query that gives no row yields 0 with an Ok status, and a failure yields 0 too, so callers
  // test the status before they use the value.
  SqliteStatement statement;
  Status status = db.Prepare(sql, &statement);
  bool row = false;
  if (status.ok()) status = statement.Step(&row);
  *value = status.ok() && row ? statement.ColumnInt64(0) : 0;
  return status;
}

// The current hour is one of the hours counted, hence the + 1: with hours = 24 and now in hour
// 1000 the first is 977, and 977 to 1000 are 24 hours. LoadWindow and Prune share this, so for
// equal hours the prune keeps what the load asks for.
int64_t FirstHourOf(int64_t hours, int64_t now) {
  return HourOf(now) - hours + 1;
}

Status SetLayout(SqliteDb& db, int64_t layout) {
  return db.Exec("PRAGMA user_version = " + std::to_string(layout));
}

// The flood rows of the earlier layout within [first_hour, last_hour],
// gathered per hour.
Status ReadRowPerMessage(SqliteDb& db, int64_t first_hour, int64_t last_hour,
                         std::map<int64_t, FloodBatchBuilder>* hours) {
  // A builder is made when a row first names its hour, and the map keeps the hours in order
  // whatever the order of the rows. On an error *hours may hold part of them.
  SqliteStatement origins;
  Status status = db.Prepare(
      "SELECT origin, area, hour, count FROM origin_hours WHERE hour >= ?1 AND hour <= ?2",
      &origins);
  if (status.ok()) status = origins.Bind(1, first_hour);
  if (status.ok()) status = origins.Bind(2, last_hour);
  bool row = true;
  while (status.ok() && (status = origins.Step(&row)).ok() && row) {
    (*hours)[origins.ColumnInt64(2)].AddOrigin(origins.ColumnText(0), origins.ColumnText(1),
                                               origins.ColumnInt64(3));
  }
  if (!status.ok()) return status;
  SqliteStatement texts;
  status = db.Prepare(
      "SELECT fingerprint, area, origin, hour FROM text_seen WHERE hour >= ?1 AND hour <= ?2",
      &texts);
  if (status.ok()) status = texts.Bind(1, first_hour);
  if (status.ok()) status = texts.Bind(2, last_hour);
  row = true;
  while (status.ok() && (status = texts.Step(&row)).ok() && row) {
    (*hours)[texts.ColumnInt64(3)].AddText(static_cast<uint64_t>(texts.ColumnInt64(0)),
                                           texts.ColumnText(2), texts.ColumnText(1));
  }
  if (!status.ok()) return status;
  int64_t counted_tables = 0;
  // A store of the earlier layout may lack this table, and preparing a select on a missing table
  // fails, so sqlite_master is asked first. Without the table the result is simply no counted
  // messages.
  status = QueryInt(db,
                    "SELECT count(*) FROM sqlite_master "
                    "WHERE type = 'table' AND name = 'messages_counted'",
                    &counted_tables);
  if (!status.ok() || counted_tables == 0) return status;
  SqliteStatement counted;
  status = db.Prepare("SELECT identity, hour FROM messages_counted WHERE hour >= ?1 AND hour <= ?2",
                      &counted);
  if (status.ok()) status = counted.Bind(1, first_hour);
  if (status.ok()) status = counted.Bind(2, last_hour);
  row = true;
  while (status.ok() && (status = counted.Step(&row)).ok() && row) {
    (*hours)[counted.ColumnInt64(1)].AddCounted(static_cast<uint64_t>(counted.ColumnInt64(0)));
  }
  return status;
}

void AddToWindow(const FloodBatch& batch, int64_t hour, FloodWindow* window) {
  for (const FloodBatch::Origin& o : batch.origins) {
    // An entry with a count of 0 adds no messages, but it keeps its place in origins, because the
    // texts refer to origins by position.
    if (o.count > 0) window->AddOriginHour(o.origin, o.area, hour, o.count);
  }
  for (const FloodBatch::Text& t : batch.texts) {
    // t.origin is an index into this same batch's origins, not an address; the area of the text
    // comes from that entry.
    window->AddText(t.fingerprint, batch.origins[t.origin].area, hour);
  }
  for (const uint64_t identity : batch.counted) window->AddCounted(identity);
}

}  // namespace

std::string_view RemovalKindName(RemovalKind kind) {
  switch (kind) {
    case RemovalKind::kName:
      return "name";
    case RemovalKind::kText:
      return "text";
    case RemovalKind::kAddress:
      return "address";
    case RemovalKind::kFlood:
      return "flood";
    case RemovalKind::kCrossPost:
      return "cross-post";
  }
  // Reached only by a value outside the enum, which a cast can make.
  return "?";
}

Status StateStore::Open(Host& host, const std::string& path, Mode mode, const Retention& retention,
                        int64_t now, std::unique_ptr<StateStore>* store, std::string* moved_aside) {
  // Both outputs are cleared first, so an error return leaves *store null. *moved_aside can still
  // be set on an error: the damaged file was moved, and then the new store failed to open.
  moved_aside->clear();
  store->reset();
  // Read-only must not create a file, so this store gets no database; with db_ null the reads
  // return Ok and find nothing.
  if (mode == Mode::kReadOnly && !host.FileExists(path)) {
    store->reset(new StateStore(mode, retention, nullptr));
    return Status::Ok();
  }
  const auto access =
      mode == Mode::kReadOnly ? SqliteDb::Access::kReadOnly : SqliteDb::Access::kReadWriteCreate;
  for (int attempt = 0;; ++attempt) {
    std::unique_ptr<SqliteDb> db;
    Status status = SqliteDb::Open(path, access, &db);
    std::unique_ptr<StateStore> opened;
    if (status.ok()) {
      opened.reset(new StateStore(mode, retention, std::move(db)));
      status = opened->Prepare();
    }
    // Pruning is part of opening, so damage that shows only when rows are deleted is handled like
    // damage found in Prepare.
    if (status.ok() && mode == Mode::kReadWrite) status = opened->Prune(now);
    if (status.ok()) {
      *store = std::move(opened);
      return Status::Ok();
    }
    // A failure other than damage is returned as it is. Damage in read-write mode gets one second
    // round on a new file; the attempt count ends it there, so a second damaged result is not
    // moved aside as well.
    if (!IsDbDamaged(status) || mode == Mode::kReadOnly || attempt > 0) return status;
    opened.reset();  // closed before its file is renamed
    Status moved = MoveAside(host, path, now, moved_aside);
    if (!moved.ok()) return moved;
  }
}

Status StateStore::Prepare() {
  if (mode_ == Mode::kReadOnly) db_->SetBusyWait(kReaderWaitMs);  // a commit under way
  if (mode_ == Mode::kReadWrite) {
    // Set before anything is read, so every transaction of this
    // connection journals and syncs as the header says.  The page cache
    // holds a whole batch (kBatchMemory of evidence is a few megabytes of
    // rows): a batch that outgrew SQLite's default 2 MB would write pages
    // into the file before its commit, and sync the journal first.
    Status status = db_->Exec(
        "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL; PRAGMA cache_size = -16384");
    if (!status.ok()) return status;
  }
  // Comes before the layout is read, so that the number is taken only from a file that passed the
  // check.
  Status status = QuickCheck();
  if (!status.ok()) return status;

  int64_t tables = 0;
  status = QueryInt(*db_, "PRAGMA user_version", &layout_);
  if (status.ok()) status = QueryInt(*db_, "SELECT count(*) FROM sqlite_master", &tables);
  if (!status.ok()) return status;
  // A new file has neither a layout number nor tables. Layout 0 with tables belongs to something
  // else and goes to the Damaged branch, as would layout 3.
  if (layout_ == 0 && tables == 0) {
    if (mode_ == Mode::kReadOnly) {
      db_.reset();  // an empty file: nothing stored yet
      return Status::Ok();
    }
    // The tables and the layout number are committed together, so a stop in between leaves a file
    // that the next open still takes as new.
    status = db_->BeginWrite();
    if (status.ok()) status = db_->Exec(kFloodBatchesTable);
    if (status.ok()) status = db_->Exec(kStatisticsTables);
    if (status.ok()) status = SetLayout(*db_, kLayout);
    if (status.ok()) status = db_->Commit();
    if (!status.ok()) {
      db_->Rollback();
      return status;
    }
    layout_ = kLayout;
  } else if (layout_ != kLayout && layout_ != kLayoutRowPerMessage) {
    return Damaged(db_->path(),
                   "not a state store of this program (layout " + std::to_string(layout_) + ")");
  }
  // A read-only store of the earlier layout keeps layout_ at 1, which tells LoadWindow to read the
  // old tables.
  if (mode_ == Mode::kReadOnly) return Status::Ok();
  if (layout_ == kLayoutRowPerMessage) {
    status = UpdateLayout();
    if (!status.ok()) return status;
  }
  return PrepareWrites();
}

// A statement left open would keep its tables locked for the rest of the
// open (a layout update drops tables): it ends here.
Status StateStore::QuickCheck() {
  SqliteStatement check;
  Status status = db_->Prepare("PRAGMA quick_check(1)", &check);
  bool row = false;
  if (status.ok()) status = check.Step(&row);
  if (!status.ok()) return status;
  // For a sound file quick_check gives one row, "ok". Otherwise the row describes a problem, the
  // argument 1 limits the answer to the first, and that text becomes the reason.
  if (!row || check.ColumnText(0) != "ok") {
    return Damaged(db_->path(), row ? check.ColumnText(0) : "integrity check gave no answer");
  }
  return Status::Ok();
}

Status StateStore::PrepareWrites() {
  // Prepared once and run again for each row. SQLite resolves the table names here, so the tables
  // must exist before this is called.
  Status status = db_->Prepare(
      "INSERT INTO flood_batches(hour, origins, texts, counted) VALUES(?1, ?2, ?3, ?4)",
      &add_batch_);
  if (status.ok()) {
    status = db_->Prepare(
        "INSERT INTO removals(time, kind, config_line, rule, origin, area) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
        &add_removal_);
  }
  if (status.ok()) {
    status = db_->Prepare(
        "INSERT INTO runs(time, mask, seen, removed_name, removed_text, removed_address, "
        "removed_flood, removed_cross_post, kept, left_over) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
        &add_run_);
  }
  return status;
}

// The earlier layout's rows, every one of them, become batch rows (one per
// hour) in one transaction: a kill leaves the store as it was.
Status StateStore::UpdateLayout() {
  Status status = db_->BeginWrite();
  std::map<int64_t, FloodBatchBuilder> hours;
  // The full int64_t range takes old rows too; Open prunes them once Prepare has returned. The
  // selects are local to ReadRowPerMessage and end with it, so no open read holds the tables that
  // are dropped below.
  if (status.ok()) status = ReadRowPerMessage(*db_, INT64_MIN, INT64_MAX, &hours);
  if (status.ok()) status = db_->Exec(kFloodBatchesTable);
  if (status.ok()) status = db_->Exec(kDropRowPerMessageTables);
  if (status.ok()) status = SetLayout(*db_, kLayout);
  // WriteBatchRow needs add_batch_, which can be prepared only now that flood_batches exists in
  // this transaction.
  if (status.ok()) status = PrepareWrites();
  for (auto it = hours.begin(); status.ok() && it != hours.end(); ++it) {
    status = WriteBatchRow(it->first, it->second.TakeEncoded());
  }
  if (status.ok()) status = db_->Commit();
  if (!status.ok()) {
    db_->Rollback();
    return status;
  }
  // Set after the commit, so that on a failure layout_ still says what the file holds.
  layout_ = kLayout;
  return Status::Ok();
}

// ---- Reads ------------------------------------------------------------------

Status StateStore::LoadWindow(int64_t hours, int64_t now, FloodWindow* window) {
  if (!db_) return Status::Ok();
  const int64_t first_hour = FirstHourOf(hours, now), last_hour = HourOf(now);
  if (layout_ == kLayoutRowPerMessage) {  // read-only: read as it is
    std::map<int64_t, FloodBatchBuilder> rows;
    Status status = ReadRowPerMessage(*db_, first_hour, last_hour, &rows);
    for (auto& [hour, builder] : rows) AddToWindow(builder.Take(), hour, window);
    return status;
  }
  SqliteStatement select;
  Status status = db_->Prepare(
      "SELECT hour, origins, texts, counted FROM flood_batches WHERE hour >= ?1 AND hour <= ?2",
      &select);
  if (status.ok()) status = select.Bind(1, first_hour);
  if (status.ok()) status = select.Bind(2, last_hour);
  bool row = true;
  FloodBatch batch;
  while (status.ok() && (status = select.Step(&row)).ok() && row) {
    if (!DecodeFloodBatch(select.ColumnBlob(1), select.ColumnBlob(2), select.ColumnBlob(3),
                          &batch)) {
      // The rows before this one are already in *window, so after an error it may hold part of the
      // evidence.
      return Damaged(db_->path(), "a row of flood counts cannot be read");
    }
    AddToWindow(batch, select.ColumnInt64(0), window);
  }
  return status;
}

Status StateStore::RunsSince(int64_t since, std::vector<StoredRun>* runs) {
  runs->clear();
  if (!db_) return Status::Ok();
  SqliteStatement select;
  Status status = db_->Prepare(
      "SELECT time, mask, seen, removed_name, removed_text, removed_address, removed_flood, "
      "removed_cross_post, kept, left_over FROM runs WHERE time >= ?1 ORDER BY time, id",
      &select);
  if (status.ok()) status = select.Bind(1, since);
  bool row = true;
  while (status.ok() && (status = select.Step(&row)).ok() && row) {
    StoredRun run;
    run.time = select.ColumnInt64(0);
    run.mask = select.ColumnText(1);
    run.seen = select.ColumnInt64(2);
    // The five kinds are columns 3 to 7 in RemovalKind order, which puts kept at 8 and left_over
    // at 9.
    for (int k = 0; k < kRemovalKindCount; ++k) run.removed[k] = select.ColumnInt64(3 + k);
    run.kept = select.ColumnInt64(8);
    run.left = select.ColumnInt64(9);
    runs->push_back(std::move(run));
  }
  return status;
}

Status StateStore::RemovalsSince(int64_t since, std::vector<RemovalRecord>* removals) {
  removals->clear();
  if (!db_) return Status::Ok();
  SqliteStatement select;
  Status status = db_->Prepare(
      "SELECT time, kind, config_line, rule, origin, area FROM removals "
      "WHERE time >= ?1 ORDER BY time, id",
      &select);
  if (status.ok()) status = select.Bind(1, since);
  bool row = true;
  while (status.ok() && (status = select.Step(&row)).ok() && row) {
    RemovalRecord removal;
    removal.time = select.ColumnInt64(0);
    const int64_t kind = select.ColumnInt64(1);
    // The number comes from the file, so it is tested before the cast: one outside 0 to 4, say 7,
    // is read as kText instead of becoming a kind that has no name.
    removal.kind =
        kind >= 0 && kind < kRemovalKindCount ? static_cast<RemovalKind>(kind) : RemovalKind::kText;
    removal.config_line = select.ColumnInt64(2);
    removal.rule = select.ColumnText(3);
    removal.origin = select.ColumnText(4);
    removal.area = select.ColumnText(5);
    removals->push_back(std::move(removal));
  }
  return status;
}

// ---- The write batch --------------------------------------------------------

Status StateStore::Failed(Status status) {
  // Emptying pending_ matters as much as the rollback: BeginBatch does not clear it, so evidence
  // left over would be written with the next batch.
  if (db_) db_->Rollback();
  pending_.clear();
  wrote_in_batch_ = false;
  return status;
}

Status StateStore::BeginBatch() {
  // A read-only store answers Ok here and in the other batch calls, so a caller can run the same
  // steps in both modes.
  if (!writes()) return Status::Ok();
  // pending_ holds nothing: the last batch was committed or dropped.
  wrote_in_batch_ = false;
  // The last batch left the wait at kReaderWaitMs, so it is set back before each attempt to take
  // the lock.
  db_->SetBusyWait(0);  // another writer: fail at once
  Status status = db_->BeginWrite();
  // Holding the write lock, only readers can be in the way, and no new
  // one starts once the commit has asked for the file.
  if (status.ok()) db_->SetBusyWait(kReaderWaitMs);
  return status;
}

namespace {

// Outside a transaction SQLite would commit each insert by itself, and a killed run could then
// leave half a batch; the Record calls and CommitBatch return this error instead.
Status NoBatch(const std::string& path) {
  return Status::Error(kDosInvalidFunction, "state store written outside a batch: " + path);
}

}  // namespace

bool StateStore::BatchEmpty() const {
  if (wrote_in_batch_) return false;
  // An hour in the map does not mean there is evidence: WritePending leaves its emptied builders
  // in place.
  for (const auto& [hour, builder] : pending_) {
    if (!builder.empty()) return false;
  }
  return true;
}

template <typename Add>
Status StateStore::Record(int64_t when, Add add) {
  if (!writes()) return Status::Ok();
  if (!db_->InTransaction()) return NoBatch(db_->path());
  // The hour comes from when, not from the time of writing, so one batch can fill several
  // builders: 7199 falls in hour 1 and 7200 in hour 2.
  add(pending_[HourOf(when)]);
  size_t bytes = 0;
  for (const auto& [hour, builder] : pending_) bytes += builder.bytes();
  // The limit covers all hours together and is tested after the add, so the last record may carry
  // the total past 8 MiB. What is written early stays inside the open transaction, and a rollback
  // still removes it.
  return bytes > kBatchMemory ? WritePending() : Status::Ok();
}

Status StateStore::WriteBatchRow(int64_t hour, const EncodedFloodBatch& encoded) {
  // The blobs are bound without a copy, so encoded must live until the Reset below, which runs
  // after a failure as well.
  Status status = add_batch_.Bind(1, hour);
  if (status.ok()) status = add_batch_.BindBlob(2, encoded.origins);
  if (status.ok()) status = add_batch_.BindBlob(3, encoded.texts);
  if (status.ok()) status = add_batch_.BindBlob(4, encoded.counted);
  if (status.ok()) status = add_batch_.Run();
  add_batch_.Reset();  // the blobs are not SQLite's copies
  return status;
}

Status StateStore::WritePending() {
  Status status;
  for (auto it = pending_.begin(); status.ok() && it != pending_.end(); ++it) {
    // names_ supplies the origin and area for messages recorded by number. It must be set before
    // the first write, which Record may trigger well before CommitBatch.
    if (!it->second.empty()) status = WriteBatchRow(it->first, it->second.TakeEncoded(names_));
  }
  // Builders already emptied by TakeEncoded cannot give their rows a second time, so the batch is
  // given up whole rather than tried again.
  if (!status.ok()) return Failed(std::move(status));
  wrote_in_batch_ = true;  // the builders stay, empty, for the next rows
  return status;
}

Status StateStore::RecordMessage(std::string_view origin, std::string_view area,
                                 std::optional<uint64_t> fingerprint, int64_t when) {
  return Record(when, [&](FloodBatchBuilder& b) { b.AddMessage(origin, area, fingerprint); });
}

Status StateStore::RecordMessage(uint32_t origin_area, std::optional<uint64_t> fingerprint,
                                 int64_t when) {
  return Record(when, [&](FloodBatchBuilder& b) { b.AddMessage(origin_area, fingerprint); });
}

Status StateStore::RecordOrigin(std::string_view origin, std::string_view area, int64_t count,
                                int64_t when) {
  return Record(when, [&](FloodBatchBuilder& b) { b.AddOrigin(origin, area, count); });
}

Status StateStore::RecordText(uint64_t fingerprint, std::string_view area, std::string_view origin,
                              int64_t when) {
  // The builder takes origin before area, the reverse of this method's order. Both are string
  // views, so a swap would compile unnoticed.
  return Record(when, [&](FloodBatchBuilder& b) { b.AddText(fingerprint, origin, area); });
}

Status StateStore::RecordCounted(uint64_t identity, int64_t when) {
  return Record(when, [&](FloodBatchBuilder& b) { b.AddCounted(identity); });
}

Status StateStore::RecordRemoval(const RemovalRecord& removal) {
  if (!writes()) return Status::Ok();
  if (!db_->InTransaction()) return NoBatch(db_->path());
  // Inserted at once rather than gathered, as pending_ holds flood evidence only.
  Status status = add_removal_.Bind(1, removal.time);
  if (status.ok()) status = add_removal_.Bind(2, static_cast<int64_t>(removal.kind));
  if (status.ok()) status = add_removal_.Bind(3, removal.config_line);
  if (status.ok()) status = add_removal_.Bind(4, removal.rule);
  if (status.ok()) status = add_removal_.Bind(5, removal.origin);
  if (status.ok()) status = add_removal_.Bind(6, removal.area);
  if (status.ok()) status = add_removal_.Run();
  // Failed rolls back the whole transaction, so a removal that cannot be written also costs the
  // batch its flood evidence.
  return status.ok() ? status : Failed(std::move(status));
}

Status StateStore::RecordRun(const StoredRun& run) {
  if (!writes()) return Status::Ok();
  if (!db_->InTransaction()) return NoBatch(db_->path());
  Status status = add_run_.Bind(1, run.time);
  if (status.ok()) status = add_run_.Bind(2, run.mask);
  if (status.ok()) status = add_run_.Bind(3, run.seen);
  for (int k = 0; k < kRemovalKindCount && status.ok(); ++k) {
    // Kinds 0 to 4 go to parameters 4 to 8, so a new kind would shift kept and left_over, bound
    // below as 9 and 10.
    status = add_run_.Bind(4 + k, run.removed[k]);
  }
  if (status.ok()) status = add_run_.Bind(9, run.kept);
  if (status.ok()) status = add_run_.Bind(10, run.left);
  if (status.ok()) status = add_run_.Run();
  return status.ok() ? status : Failed(std::move(status));
}

Status StateStore::CommitBatch() {
  if (!writes()) return Status::Ok();
  if (!db_->InTransaction()) return NoBatch(db_->path());
  Status status = WritePending();
  // WritePending has already gone through Failed on an error, so the status is passed on as it is.
  if (!status.ok()) return status;
  status = db_->Commit();
  if (!status.ok()) return Failed(std::move(status));
  wrote_in_batch_ = false;
  return status;
}

void StateStore::AbandonBatch() {
  // The rollback also removes rows that WritePending wrote before the commit; clearing pending_
  // drops those not yet written.
  if (db_) db_->Rollback();
  pending_.clear();
  wrote_in_batch_ = false;
}

Status StateStore::Prune(int64_t now) {
  if (!writes()) return Status::Ok();
  const int64_t first_hour = FirstHourOf(retention_.window_hours, now);
  // Statistics age by the second, flood evidence by the whole hour: 90 days put the limit
  // 7,776,000 seconds before now, and a row at exactly that time is kept.
  const int64_t first_time = now - retention_.stats_days * 86400;
  // Takes the write lock like any batch, so it must not be called while one is open, and it fails
  // at once when another writer holds the file.
  Status status = BeginBatch();
  if (!status.ok()) return status;
  const std::pair<std::string_view, int64_t> deletes[] = {
      {"DELETE FROM flood_batches WHERE hour < ?1", first_hour},
      {"DELETE FROM runs WHERE time < ?1", first_time},
      {"DELETE FROM removals WHERE time < ?1", first_time},
  };
  for (const auto& [sql, limit] : deletes) {
    // Local to the loop, so each delete statement has ended before the commit.
    SqliteStatement statement;
    status = db_->Prepare(sql, &statement);
    if (status.ok()) status = statement.Bind(1, limit);
    if (status.ok()) status = statement.Run();
    if (!status.ok()) return Failed(std::move(status));
  }
  // Commits directly, since the prune gathers nothing in pending_ that would have to be written
  // first.
  status = db_->Commit();
  return status.ok() ? status : Failed(std::move(status));
}

}  // namespace js
