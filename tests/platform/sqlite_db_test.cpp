// The SQLite connection wrapper: statements and transactions, and each
// kind of failure a caller must tell apart (another program's lock, a
// damaged file, a file that may not be written) arriving as its Status.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/sqlite_db.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

using testing::TempDir;

// Uses EXPECT, not ASSERT, because a fatal assertion can only return from a void function. After a
// failed open the test is marked failed, but the caller still gets whatever Open left in db.
std::unique_ptr<SqliteDb> OpenOrFail(const std::string& path,
                                     SqliteDb::Access access = SqliteDb::Access::kReadWriteCreate) {
  std::unique_ptr<SqliteDb> db;
  const Status opened = SqliteDb::Open(path, access, &db);
  EXPECT_TRUE(opened.ok()) << opened.message();
  return db;
}

// Needs a table named t. count(*) yields one row even for an empty table, so 0 means empty and -1
// means that no row came back.
int64_t CountRows(SqliteDb& db) {
  SqliteStatement count;
  EXPECT_TRUE(db.Prepare("SELECT count(*) FROM t", &count).ok());
  bool row = false;
  EXPECT_TRUE(count.Step(&row).ok());
  return row ? count.ColumnInt64(0) : -1;
}

TEST(SqliteDb, StatementsBindStepAndRunAgainAfterReset) {
  TempDir dir;
  auto db = OpenOrFail(dir.Path("T.DB"));
  ASSERT_TRUE(db->Exec("CREATE TABLE t(n INTEGER, s TEXT)").ok());
  SqliteStatement insert;
  ASSERT_TRUE(db->Prepare("INSERT INTO t VALUES(?1, ?2)", &insert).ok());
  // The explicit length 3 keeps the NUL and the b; built from the bare literal, the string would
  // end after "a".
  const std::string with_nul("a\0b", 3);
  // 1 << 40 does not fit in 32 bits, so a value narrowed on its way in or out would show up below.
  // The second pass binds and runs the same statement again with no reset in between, so Run
  // itself must leave it ready for new values.
  for (int64_t n : {int64_t{1}, int64_t{1} << 40}) {
    ASSERT_TRUE(insert.Bind(1, n).ok());
    ASSERT_TRUE(insert.Bind(2, n == 1 ? std::string_view("x") : std::string_view(with_nul)).ok());
    ASSERT_TRUE(insert.Run().ok());
  }
  SqliteStatement select;
  ASSERT_TRUE(db->Prepare("SELECT n, s FROM t ORDER BY n", &select).ok());
  bool row = false;
  ASSERT_TRUE(select.Step(&row).ok() && row);
  EXPECT_EQ(select.ColumnInt64(0), 1);
  EXPECT_EQ(select.ColumnText(1), "x");
  ASSERT_TRUE(select.Step(&row).ok() && row);
  EXPECT_EQ(select.ColumnInt64(0), int64_t{1} << 40);
  EXPECT_EQ(select.ColumnText(1), with_nul);
  // Stepping past the last row is no error: the status stays ok and only row turns false.
  ASSERT_TRUE(select.Step(&row).ok());
  EXPECT_FALSE(row);

  const Status bad = db->Exec("SELECT n FROM nowhere");
  EXPECT_EQ(bad.code(), kDosInvalidFunction);
  EXPECT_NE(bad.message().find("no such table: nowhere"), std::string::npos) << bad.message();
}

TEST(SqliteDb, RollbackUndoesTheBatchAndCommitKeepsIt) {
  TempDir dir;
  auto db = OpenOrFail(dir.Path("T.DB"));
  ASSERT_TRUE(db->Exec("CREATE TABLE t(n)").ok());
  ASSERT_TRUE(db->BeginWrite().ok());
  ASSERT_TRUE(db->Exec("INSERT INTO t VALUES(1); INSERT INTO t VALUES(2)").ok());
  EXPECT_TRUE(db->InTransaction());
  db->Rollback();
  EXPECT_FALSE(db->InTransaction());
  EXPECT_EQ(CountRows(*db), 0);
  ASSERT_TRUE(db->BeginWrite().ok());
  ASSERT_TRUE(db->Exec("INSERT INTO t VALUES(3)").ok());
  ASSERT_TRUE(db->Commit().ok());
  // Counts through a second connection, which sees committed rows only; db itself would also count
  // its own uncommitted ones.
  EXPECT_EQ(CountRows(*OpenOrFail(dir.Path("T.DB"), SqliteDb::Access::kReadOnly)), 1);
}

// Another connection in a write transaction: the second writer is told at
// once, with the lock named, and gets through once the first is done.
TEST(SqliteDb, WriterLockedOutByAnotherConnectionFailsAtOnce) {
  TempDir dir;
  auto holder = OpenOrFail(dir.Path("T.DB"));
  ASSERT_TRUE(holder->Exec("CREATE TABLE t(n)").ok());
  ASSERT_TRUE(holder->BeginWrite().ok());
  ASSERT_TRUE(holder->Exec("INSERT INTO t VALUES(1)").ok());

  auto second = OpenOrFail(dir.Path("T.DB"));
  // The holder's lock already counts here, before the second connection has tried to write any
  // row.
  const Status locked = second->BeginWrite();
  EXPECT_TRUE(IsDbLocked(locked)) << locked.message();
  EXPECT_EQ(ReasonText(locked), "database is locked");
  EXPECT_NE(locked.message().find(dir.Path("T.DB")), std::string::npos);
  // A refused begin leaves no transaction open, so the same connection can simply try again below.
  EXPECT_FALSE(second->InTransaction());

  ASSERT_TRUE(holder->Commit().ok());
  ASSERT_TRUE(second->BeginWrite().ok());
  EXPECT_EQ(CountRows(*second), 1);
}

TEST(SqliteDb, FileThatIsNoDatabaseIsDamaged) {
  TempDir dir;
  dir.Write("T.DB", std::string(8192, 'x'));
  auto db = OpenOrFail(dir.Path("T.DB"));  // SQLite reads it only when asked
  // Reading the schema table makes SQLite look at the file header, which a run of x bytes does not
  // match.
  const Status read = db->Exec("SELECT * FROM sqlite_master");
  EXPECT_TRUE(IsDbDamaged(read)) << read.message();
  EXPECT_FALSE(IsDbLocked(read) || IsDbFull(read) || IsDbNotWritable(read));
}

TEST(SqliteDb, MissingOrReadOnlyDatabaseIsNotWritable) {
  TempDir dir;
  std::unique_ptr<SqliteDb> db;
  // Unlike kReadWriteCreate, kReadWrite must not make the missing file.
  const Status missing = SqliteDb::Open(dir.Path("NONE.DB"), SqliteDb::Access::kReadWrite, &db);
  EXPECT_TRUE(IsDbNotWritable(missing)) << missing.message();
  EXPECT_FALSE(dir.Exists("NONE.DB"));

  // The temporary connection is gone at the end of this statement, before the read-only one opens.
  ASSERT_TRUE(OpenOrFail(dir.Path("T.DB"))->Exec("CREATE TABLE t(n)").ok());
  auto reader = OpenOrFail(dir.Path("T.DB"), SqliteDb::Access::kReadOnly);
  const Status write = reader->Exec("INSERT INTO t VALUES(1)");
  EXPECT_TRUE(IsDbNotWritable(write)) << write.message();
}

// Root writes any file whatever its bits, so the write runs in a child
// that gives up root first.
TEST(SqliteDb, FileWithoutWritePermissionIsNotWritable) {
  TempDir dir;
  // The child, running as another user, must still be able to pass through the directory to reach
  // the file.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string path = dir.Path("T.DB");
  ASSERT_TRUE(OpenOrFail(path)->Exec("CREATE TABLE t(n)").ok());
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  // The child's exit code tells the failures apart: 99 root not given up, 98 open failed, 97 wrong
  // status from the write. The group is dropped before the user, since setgid needs the rights
  // that setuid gives away. The open must succeed despite mode 0444; only the insert is refused.
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
        std::unique_ptr<SqliteDb> db;
        if (!SqliteDb::Open(path, SqliteDb::Access::kReadWriteCreate, &db).ok()) ::_exit(98);
        const Status write = db->Exec("INSERT INTO t VALUES(1)");
        ::_exit(IsDbNotWritable(write) ? 0 : 97);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace js
