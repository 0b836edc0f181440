/*
 * Wraps SQLite connections and prepared statements, and turns SQLite result codes into Status
 * values. Open makes the connection, Prepare compiles a statement tied to it, and values are then
 * bound, stepped through and read by column. Failures on an open connection pass through
 * SqliteDb::Failure, which reads the error text from the handle, so it has to run before another
 * SQLite call replaces that text. Statements keep a plain pointer to their SqliteDb, which must
 * outlive their use.
 */
#include "platform/sqlite_db.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/ownership.h"

namespace js {

namespace {

DosError CodeOf(int result, int system_errno) {
  // The low byte is the primary code; extended codes add detail above it. SQLITE_IOERR_WRITE is
  // 778, and 778 & 0xFF gives 10, SQLITE_IOERR.
  switch (result & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return kDosLockViolation;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return kDosInvalidFormat;
    case SQLITE_FULL:
      return kDosWriteFault;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return kDosAccessDenied;
    case SQLITE_IOERR:
      // A full disk or quota can also surface as an I/O error, and then the system errno alone
      // tells it apart.
      return system_errno == ENOSPC || system_errno == EDQUOT ? kDosWriteFault : kDosReadFault;
    case SQLITE_NOMEM:
      return kDosNotEnoughMemory;
    default:
      return kDosInvalidFunction;
  }
}

Status MakeFailure(int result, int system_errno, std::string_view what, std::string_view path,
                   std::string reason) {
  std::string message(what);
  message += ": ";
  message += path;
  message += ": ";
  // Copied here, since the reason is moved into the Status as well.
  message += reason;
  return Status::Error(CodeOf(result, system_errno), std::move(message), std::move(reason));
}

}  // namespace

bool IsDbLocked(const Status& status) {
  return status.code() == kDosLockViolation;
}
bool IsDbDamaged(const Status& status) {
  return status.code() == kDosInvalidFormat;
}
bool IsDbFull(const Status& status) {
  return status.code() == kDosWriteFault;
}
bool IsDbNotWritable(const Status& status) {
  return status.code() == kDosAccessDenied;
}

// ---- SqliteStatement --------------------------------------------------------

SqliteStatement::~SqliteStatement() {
  // Finalizing null does nothing, so default-made and moved-from statements need no check.
  sqlite3_finalize(statement_);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      statement_(std::exchange(other.statement_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
  if (this != &other) {
    // The statement held so far is finalized first, or it would leak when its pointer is
    // overwritten.
    sqlite3_finalize(statement_);
    db_ = std::exchange(other.db_, nullptr);
    statement_ = std::exchange(other.statement_, nullptr);
  }
  return *this;
}

Status SqliteStatement::Bind(int index, int64_t value) {
  const int result = sqlite3_bind_int64(statement_, index, value);
  return result == SQLITE_OK ? Status::Ok() : db_->Failure(result, "cannot bind a value for");
}

Status SqliteStatement::Bind(int index, std::string_view text) {
  const int result = sqlite3_bind_text64(statement_, index, text.data(), text.size(),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
  return result == SQLITE_OK ? Status::Ok() : db_->Failure(result, "cannot bind a text for");
}

Status SqliteStatement::BindBlob(int index, std::string_view bytes) {
  // A zero-length blob still needs a pointer, or SQLite binds NULL.
  static const char kEmpty = 0;
  const int result = sqlite3_bind_blob64(statement_, index, bytes.empty() ? &kEmpty : bytes.data(),
                                         bytes.size(), SQLITE_STATIC);
  return result == SQLITE_OK ? Status::Ok() : db_->Failure(result, "cannot bind a blob for");
}

Status SqliteStatement::Step(bool* row) {
  const int result = sqlite3_step(statement_);
  *row = result == SQLITE_ROW;
  if (result == SQLITE_ROW || result == SQLITE_DONE) return Status::Ok();
  // The failure is built before the reset, while the connection's error text still belongs to this
  // step.
  Status failure = db_->Failure(result, "cannot run a statement on");
  sqlite3_reset(statement_);
  return failure;
}

Status SqliteStatement::Run() {
  // Starts true so that the first Step happens; the loop ends on a failure or once Step reports no
  // further row.
  bool row = true;
  Status status;
  while (row && (status = Step(&row)).ok()) {
  }
  Reset();
  return status;
}

void SqliteStatement::Reset() {
  // The result repeats the last Step's failure, reported there already.
  (void)sqlite3_reset(statement_);
  (void)sqlite3_clear_bindings(statement_);
}

int64_t SqliteStatement::ColumnInt64(int column) const {
  return sqlite3_column_int64(statement_, column);
}

std::string SqliteStatement::ColumnText(int column) const {
  const auto* text = sqlite3_column_text(statement_, column);
  // Asked after the text call, which may convert the value to UTF-8 and so change its length in
  // bytes.
  const int size = sqlite3_column_bytes(statement_, column);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size))
              : std::string();
}

std::string_view SqliteStatement::ColumnBlob(int column) const {
  const void* bytes = sqlite3_column_blob(statement_, column);
  // SQLite gives a null pointer for a zero-length blob too, so NULL and an empty blob both come
  // back as an empty view.
  const int size = sqlite3_column_bytes(statement_, column);
  return bytes ? std::string_view(static_cast<const char*>(bytes), static_cast<size_t>(size))
               : std::string_view();
}

// ---- SqliteDb ---------------------------------------------------------------

SqliteDb::~SqliteDb() {
  // With statements still unfinalized, close_v2 puts off the real close until the last is
  // finalized, so a statement may be destroyed after its database.
  sqlite3_close_v2(handle_);
}

Status SqliteDb::Open(const std::string& path, Access access, std::unique_ptr<SqliteDb>* db) {
  // SQLite takes no mutex for this connection, so two threads must not use it at the same time.
  int flags = SQLITE_OPEN_NOMUTEX;
  switch (access) {
    case Access::kReadWriteCreate:
      flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
      break;
    case Access::kReadWrite:
      flags |= SQLITE_OPEN_READWRITE;
      break;
    case Access::kReadOnly:
      flags |= SQLITE_OPEN_READONLY;
      break;
  }
  // Checked before the open, which can create the file and so hide that it was missing.
  const bool made_here =
      access == Access::kReadWriteCreate && ::access(path.c_str(), F_OK) != 0 && errno == ENOENT;
  sqlite3* handle = nullptr;
  const int result = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
  if (result != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the error text and must be closed;
    // it is null when SQLite could not allocate one. The text is copied before the close frees it.
    std::string reason = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(result);
    const int system_errno = handle ? sqlite3_system_errno(handle) : 0;
    sqlite3_close_v2(handle);
    return MakeFailure(result, system_errno, "cannot open", path, std::move(reason));
  }
  // A new file takes its directory's owner, as everything the program
  // makes does (SQLite gives its journals the database file's owner).
  if (made_here) TakeDirectoryOwner(path, -1);
  sqlite3_extended_result_codes(handle, 1);
  sqlite3_busy_timeout(handle, 0);
  // Reached on success alone: after a failed open the caller's pointer keeps what it held.
  db->reset(new SqliteDb(handle, path));
  return Status::Ok();
}

Status SqliteDb::Failure(int result, std::string_view what) const {
  return MakeFailure(result, sqlite3_system_errno(handle_), what, path_, sqlite3_errmsg(handle_));
}

Status SqliteDb::Exec(std::string_view sql) {
  // sqlite3_exec needs a terminating NUL, which a string_view does not promise.
  const std::string text(sql);
  // Stops at the first statement that fails; those before it stay in effect unless an enclosing
  // transaction is rolled back.
  const int result = sqlite3_exec(handle_, text.c_str(), nullptr, nullptr, nullptr);
  return result == SQLITE_OK ? Status::Ok() : Failure(result, "cannot run a statement on");
}

Status SqliteDb::Prepare(std::string_view sql, SqliteStatement* statement) {
  sqlite3_stmt* prepared = nullptr;
  // Compiles the first statement in sql alone; text after it is ignored, as no tail pointer is
  // asked for.
  const int result =
      sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &prepared, nullptr);
  if (result != SQLITE_OK) {
    sqlite3_finalize(prepared);
    return Failure(result, "cannot prepare a statement on");
  }
  *statement = SqliteStatement(this, prepared);
  return Status::Ok();
}

Status SqliteDb::BeginWrite() {
  return Exec("BEGIN IMMEDIATE");
}
Status SqliteDb::BeginRead() {
  // Takes no lock yet: the state seen is fixed by the first read, not by this call.
  return Exec("BEGIN");
}

Status SqliteDb::Commit() {
  Status status = Exec("COMMIT");
  // A COMMIT that fails may leave the transaction open (SQLITE_BUSY);
  // undo it so the connection is usable and the batch is not half kept.
  if (!status.ok() && InTransaction()) Rollback();
  return status;
}

void SqliteDb::Rollback() {
  // SQLite may have rolled back by itself after an error such as a full disk, and a second
  // ROLLBACK would then fail.
  if (!InTransaction()) return;
  // Nothing to report: a rollback that fails leaves the journal, which
  // SQLite plays back at the next open.
  (void)sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteDb::SetBusyWait(int milliseconds) {
  sqlite3_busy_timeout(handle_, milliseconds);
}

bool SqliteDb::InTransaction() const {
  // BEGIN turns autocommit off and the end of the transaction turns it on again, so 0 means one is
  // open.
  return sqlite3_get_autocommit(handle_) == 0;
}

}  // namespace js
