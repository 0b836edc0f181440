// A thin owner of one SQLite database connection and its prepared
// statements.  SQLite reads and writes the database file itself; this is
// the one place its C API is used, and every failure it reports becomes a
// Status here: the message says what was being done to which file, the
// reason is SQLite's own text ("database is locked", "file is not a
// database").
//
// Failure codes, told apart by the predicates below rather than by hand:
//   busy or locked by another connection   kDosLockViolation  IsDbLocked
//   damaged (corrupt, not a database)       kDosInvalidFormat  IsDbDamaged
//   disk or quota full                      kDosWriteFault     IsDbFull
//   read-only file, directory or medium,
//   or a file that cannot be opened         kDosAccessDenied   IsDbNotWritable
//   an I/O error                            kDosReadFault
//   out of memory                           kDosNotEnoughMemory
//   anything else (an SQL mistake)          kDosInvalidFunction
//
// The busy timeout starts at 0: a database another program holds fails at
// once with kDosLockViolation instead of waiting.  SetBusyWait allows a
// bounded wait where the holder is known to let go soon.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/status.h"

struct sqlite3;
struct sqlite3_stmt;

namespace js {

bool IsDbLocked(const Status& status);
bool IsDbDamaged(const Status& status);
bool IsDbFull(const Status& status);
bool IsDbNotWritable(const Status& status);

class SqliteDb;

// A prepared statement.  Bind parameters are numbered from 1, columns from
// 0.  Step runs it; after the last row Reset makes it ready to run again
// with new bindings.  Destroying it finalizes it.
class SqliteStatement {
 public:
  SqliteStatement() = default;
  ~SqliteStatement();
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&& other) noexcept;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  Status Bind(int index, int64_t value);
  Status Bind(int index, std::string_view text);  // copied by SQLite
  // Binds bytes as a BLOB; SQLite keeps only a pointer: the bytes must
  // stay as they are until the statement is run and reset.
  Status BindBlob(int index, std::string_view bytes);
  // *row is true when a row is ready for the Column calls, false when the
  // statement has finished.
  Status Step(bool* row);
  // Runs a statement that gives no rows (or whose rows do not matter)
  // to its end, then resets it.
  Status Run();
  // Makes the statement ready to run again; the bindings are cleared.
  void Reset();

  int64_t ColumnInt64(int column) const;
  std::string ColumnText(int column) const;
  // A BLOB column's bytes (empty for NULL), valid until the next Step or
  // Reset.
  std::string_view ColumnBlob(int column) const;

 private:
  friend class SqliteDb;
  SqliteStatement(SqliteDb* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}

  SqliteDb* db_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
};

class SqliteDb {
 public:
  enum class Access {
    kReadWriteCreate,  // made when missing
    kReadWrite,        // must exist
    kReadOnly,         // must exist; nothing is ever written
  };

  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  // Opens the database at path.  SQLite reads the file lazily: a file that
  // is not a database may open fine and fail at the first statement.
  static Status Open(const std::string& path, Access access, std::unique_ptr<SqliteDb>* db);

  const std::string& path() const { return path_; }

  // Runs one or more statements that give no rows.
  Status Exec(std::string_view sql);
  Status Prepare(std::string_view sql, SqliteStatement* statement);

  // BEGIN IMMEDIATE: takes the write lock now, so a database another
  // connection is writing fails here and not halfway through a batch.
  Status BeginWrite();
  // BEGIN (deferred): for reads that should see one state.
  Status BeginRead();
  Status Commit();
  // Undoes the open transaction; no failure to report (SQLite rolls back
  // by itself what it cannot undo here).
  void Rollback();
  bool InTransaction() const;
  // How long a statement waits for another connection's lock before it
  // fails with kDosLockViolation (0: not at all).
  void SetBusyWait(int milliseconds);

  // A Status for the connection's last error, code as listed above.
  Status Failure(int result, std::string_view what) const;

 private:
  SqliteDb(sqlite3* handle, std::string path) : handle_(handle), path_(std::move(path)) {}

  sqlite3* handle_ = nullptr;
  std::string path_;
};

}  // namespace js
