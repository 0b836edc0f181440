#include "run/state_store.h"

#include <utility>

#include "support/civil_time.h"

namespace js {

namespace {

// The layout this program writes; PRAGMA user_version holds it.
constexpr int64_t kSchemaVersion = 1;

constexpr std::string_view kSchema = R"sql(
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
CREATE INDEX runs_by_time ON runs(time);
CREATE TABLE removals(
  id INTEGER PRIMARY KEY, time INTEGER NOT NULL, kind INTEGER NOT NULL,
  config_line INTEGER NOT NULL, rule TEXT NOT NULL, origin TEXT NOT NULL, area TEXT NOT NULL);
CREATE INDEX removals_by_time ON removals(time);
PRAGMA user_version = 1;
)sql";

// The messages counted, by identity, with the last hour a run met each.
// Added to stores made before it (same layout number: an older program
// reading the store ignores the table).
constexpr std::string_view kCountedTable = R"sql(
CREATE TABLE IF NOT EXISTS messages_counted(identity INTEGER PRIMARY KEY, hour INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS messages_counted_by_hour ON messages_counted(hour);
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
  for (int n = 2; host.FileExists(aside); ++n) aside = base + "." + std::to_string(n);
  for (std::string_view companion : kCompanions) {
    const std::string from = path + std::string(companion);
    if (!host.FileExists(from)) continue;
    Status moved = host.RenameNoReplace(from, aside + std::string(companion));
    if (!moved.ok()) return moved;
  }
  Status moved = host.RenameNoReplace(path, aside);
  if (!moved.ok()) return moved;
  *moved_to = aside;
  return Status::Ok();
}

// Runs a statement that gives one integer.
Status QueryInt(SqliteDb& db, std::string_view sql, int64_t* value) {
  SqliteStatement statement;
  Status status = db.Prepare(sql, &statement);
  bool row = false;
  if (status.ok()) status = statement.Step(&row);
  *value = status.ok() && row ? statement.ColumnInt64(0) : 0;
  return status;
}

int64_t FirstHourOf(int64_t hours, int64_t now) {
  return HourOf(now) - hours + 1;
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
  return "?";
}

Status StateStore::Open(Host& host, const std::string& path, Mode mode, const Retention& retention,
                        int64_t now, std::unique_ptr<StateStore>* store, std::string* moved_aside) {
  moved_aside->clear();
  store->reset();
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
    if (status.ok() && mode == Mode::kReadWrite) status = opened->Prune(now);
    if (status.ok()) {
      *store = std::move(opened);
      return Status::Ok();
    }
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
    // connection journals and syncs as the header says.
    Status status = db_->Exec("PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL");
    if (!status.ok()) return status;
  }
  SqliteStatement check;
  Status status = db_->Prepare("PRAGMA quick_check(1)", &check);
  bool row = false;
  if (status.ok()) status = check.Step(&row);
  if (!status.ok()) return status;
  if (!row || check.ColumnText(0) != "ok") {
    return Damaged(db_->path(), row ? check.ColumnText(0) : "integrity check gave no answer");
  }

  int64_t version = 0, tables = 0;
  status = QueryInt(*db_, "PRAGMA user_version", &version);
  if (status.ok()) status = QueryInt(*db_, "SELECT count(*) FROM sqlite_master", &tables);
  if (!status.ok()) return status;
  if (version == 0 && tables == 0) {
    if (mode_ == Mode::kReadOnly) {
      db_.reset();  // an empty file: nothing stored yet
      return Status::Ok();
    }
    status = db_->BeginWrite();
    if (status.ok()) status = db_->Exec(kSchema);
    if (status.ok()) status = db_->Commit();
    if (!status.ok()) {
      db_->Rollback();
      return status;
    }
  } else if (version != kSchemaVersion) {
    return Damaged(db_->path(),
                   "not a state store of this program (layout " + std::to_string(version) + ")");
  }
  int64_t counted_tables = 0;
  status = QueryInt(*db_,
                    "SELECT count(*) FROM sqlite_master "
                    "WHERE type = 'table' AND name = 'messages_counted'",
                    &counted_tables);
  if (!status.ok()) return status;
  has_counted_ = counted_tables > 0;
  if (mode_ == Mode::kReadOnly) return Status::Ok();
  if (!has_counted_) {
    status = db_->BeginWrite();
    if (status.ok()) status = db_->Exec(kCountedTable);
    if (status.ok()) status = db_->Commit();
    if (!status.ok()) {
      db_->Rollback();
      return status;
    }
    has_counted_ = true;
  }
  status = db_->Prepare(
      "INSERT INTO origin_hours(origin, area, hour, count) VALUES(?1, ?2, ?3, ?4) "
      "ON CONFLICT(origin, area, hour) DO UPDATE SET count = count + excluded.count",
      &add_hour_);
  if (status.ok()) {
    status = db_->Prepare(
        "INSERT OR IGNORE INTO text_seen(fingerprint, area, origin, hour) "
        "VALUES(?1, ?2, ?3, ?4)",
        &add_text_);
  }
  if (status.ok()) {
    status = db_->Prepare(
        "INSERT INTO messages_counted(identity, hour) VALUES(?1, ?2) "
        "ON CONFLICT(identity) DO UPDATE SET hour = max(hour, excluded.hour)",
        &add_counted_);
  }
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

// ---- Reads ------------------------------------------------------------------

Status StateStore::LoadWindow(int64_t hours, int64_t now, FloodWindow* window) {
  if (!db_) return Status::Ok();
  SqliteStatement origins;
  Status status = db_->Prepare(
      "SELECT origin, area, hour, count FROM origin_hours WHERE hour >= ?1 AND hour <= ?2",
      &origins);
  if (status.ok()) status = origins.Bind(1, FirstHourOf(hours, now));
  if (status.ok()) status = origins.Bind(2, HourOf(now));
  bool row = true;
  while (status.ok() && (status = origins.Step(&row)).ok() && row) {
    window->AddOriginHour(origins.ColumnText(0), origins.ColumnText(1), origins.ColumnInt64(2),
                          origins.ColumnInt64(3));
  }
  if (!status.ok()) return status;
  // One row per text, area and hour, whatever the origins.
  SqliteStatement texts;
  status = db_->Prepare(
      "SELECT DISTINCT fingerprint, area, hour FROM text_seen WHERE hour >= ?1 AND hour <= ?2",
      &texts);
  if (status.ok()) status = texts.Bind(1, FirstHourOf(hours, now));
  if (status.ok()) status = texts.Bind(2, HourOf(now));
  row = true;
  while (status.ok() && (status = texts.Step(&row)).ok() && row) {
    window->AddText(static_cast<uint64_t>(texts.ColumnInt64(0)), texts.ColumnText(1),
                    texts.ColumnInt64(2));
  }
  if (!status.ok() || !has_counted_) return status;
  SqliteStatement counted;
  status = db_->Prepare("SELECT identity FROM messages_counted WHERE hour >= ?1 AND hour <= ?2",
                        &counted);
  if (status.ok()) status = counted.Bind(1, FirstHourOf(hours, now));
  if (status.ok()) status = counted.Bind(2, HourOf(now));
  row = true;
  while (status.ok() && (status = counted.Step(&row)).ok() && row) {
    window->AddCounted(static_cast<uint64_t>(counted.ColumnInt64(0)));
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
  if (db_) db_->Rollback();
  return status;
}

Status StateStore::BeginBatch() {
  if (!writes()) return Status::Ok();
  db_->SetBusyWait(0);  // another writer: fail at once
  Status status = db_->BeginWrite();
  // Holding the write lock, only readers can be in the way, and no new
  // one starts once the commit has asked for the file.
  if (status.ok()) db_->SetBusyWait(kReaderWaitMs);
  return status;
}

namespace {

Status NoBatch(const std::string& path) {
  return Status::Error(kDosInvalidFunction, "state store written outside a batch: " + path);
}

}  // namespace

Status StateStore::RecordMessage(std::string_view origin, std::string_view area,
                                 uint64_t fingerprint, int64_t when) {
  Status status = RecordOrigin(origin, area, 1, when);
  return status.ok() ? RecordText(fingerprint, area, origin, when) : status;
}

Status StateStore::RecordOrigin(std::string_view origin, std::string_view area, int64_t count,
                                int64_t when) {
  if (!writes()) return Status::Ok();
  if (!db_->InTransaction()) return NoBatch(db_->path());
  Status status = add_hour_.Bind(1, origin);
  if (status.ok()) status = add_hour_.Bind(2, area);
  if (status.ok()) status = add_hour_.Bind(3, HourOf(when));
  if (status.ok()) status = add_hour_.Bind(4, count);
  if (status.ok()) status = add_hour_.Run();
  return status.ok() ? status : Failed(std::move(status));
}

Status StateStore::RecordText(uint64_t fingerprint, std::string_view area, std::string_view origin,
                              int64_t when) {
  if (!writes()) return Status::Ok();
  if (!db_->InTransaction()) return NoBatch(db_->path());
  Status status = add_text_.Bind(1, static_cast<int64_t>(fingerprint));
  if (status.ok()) status = add_text_.Bind(2, area);
  if (status.ok()) status = add_text_.Bind(3, origin);
  if (status.ok()) status = add_text_.Bind(4, HourOf(when));
  if (status.ok()) status = add_text_.Run();
  return status.ok() ? status : Failed(std::move(status));
}

Status StateStore::RecordCounted(uint64_t identity, int64_t when) {
  if (!writes()) return Status::Ok();
  if (!db_->InTransaction()) return NoBatch(db_->path());
  Status status = add_counted_.Bind(1, static_cast<int64_t>(identity));
  if (status.ok()) status = add_counted_.Bind(2, HourOf(when));
  if (status.ok()) status = add_counted_.Run();
  return status.ok() ? status : Failed(std::move(status));
}

Status StateStore::RecordRemoval(const RemovalRecord& removal) {
  if (!writes()) return Status::Ok();
  if (!db_->InTransaction()) return NoBatch(db_->path());
  Status status = add_removal_.Bind(1, removal.time);
  if (status.ok()) status = add_removal_.Bind(2, static_cast<int64_t>(removal.kind));
  if (status.ok()) status = add_removal_.Bind(3, removal.config_line);
  if (status.ok()) status = add_removal_.Bind(4, removal.rule);
  if (status.ok()) status = add_removal_.Bind(5, removal.origin);
  if (status.ok()) status = add_removal_.Bind(6, removal.area);
  if (status.ok()) status = add_removal_.Run();
  return status.ok() ? status : Failed(std::move(status));
}

Status StateStore::RecordRun(const StoredRun& run) {
  if (!writes()) return Status::Ok();
  if (!db_->InTransaction()) return NoBatch(db_->path());
  Status status = add_run_.Bind(1, run.time);
  if (status.ok()) status = add_run_.Bind(2, run.mask);
  if (status.ok()) status = add_run_.Bind(3, run.seen);
  for (int k = 0; k < kRemovalKindCount && status.ok(); ++k) {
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
  Status status = db_->Commit();
  return status.ok() ? status : Failed(std::move(status));
}

void StateStore::AbandonBatch() {
  if (db_) db_->Rollback();
}

Status StateStore::Prune(int64_t now) {
  if (!writes()) return Status::Ok();
  const int64_t first_hour = FirstHourOf(retention_.window_hours, now);
  const int64_t first_time = now - retention_.stats_days * 86400;
  Status status = BeginBatch();
  if (!status.ok()) return status;
  const std::pair<std::string_view, int64_t> deletes[] = {
      {"DELETE FROM origin_hours WHERE hour < ?1", first_hour},
      {"DELETE FROM text_seen WHERE hour < ?1", first_hour},
      {"DELETE FROM messages_counted WHERE hour < ?1", first_hour},
      {"DELETE FROM runs WHERE time < ?1", first_time},
      {"DELETE FROM removals WHERE time < ?1", first_time},
  };
  for (const auto& [sql, limit] : deletes) {
    SqliteStatement statement;
    status = db_->Prepare(sql, &statement);
    if (status.ok()) status = statement.Bind(1, limit);
    if (status.ok()) status = statement.Run();
    if (!status.ok()) return Failed(std::move(status));
  }
  status = db_->Commit();
  return status.ok() ? status : Failed(std::move(status));
}

}  // namespace js
