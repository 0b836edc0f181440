#include "support/dirs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/temp_dir.h"

namespace js {
namespace {

namespace fs = std::filesystem;

// Each test may change the process's current directory; it is put back.
class DirsTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = fs::current_path(); }
  void TearDown() override { fs::current_path(saved_); }

  static std::string Cwd() { return fs::current_path().string(); }
  static std::string Canonical(const std::string& p) { return fs::canonical(p).string(); }

  Host& host_ = RealHost();
  testing::TempDir tmp_;
  fs::path saved_;
};

TEST_F(DirsTest, ChangeDirMovesAndReportsFailure) {
  tmp_.MakeDir("a/b");
  EXPECT_TRUE(ChangeDir(host_, tmp_.Path("a/b/")));  // trailing slash dropped
  EXPECT_EQ(Cwd(), Canonical(tmp_.Path("a/b")));
  EXPECT_TRUE(ChangeDir(host_, ".."));
  EXPECT_EQ(Cwd(), Canonical(tmp_.Path("a")));
  EXPECT_FALSE(ChangeDir(host_, tmp_.Path("missing")));
  EXPECT_EQ(Cwd(), Canonical(tmp_.Path("a")));
  // Empty: nothing to do, success, no change.
  EXPECT_TRUE(ChangeDir(host_, ""));
  EXPECT_EQ(Cwd(), Canonical(tmp_.Path("a")));
  // The root keeps its slash and is a real change.
  EXPECT_TRUE(ChangeDir(host_, "/"));
  EXPECT_EQ(Cwd(), "/");
}

TEST_F(DirsTest, ChangeDirExpandsEnvironmentReferences) {
  tmp_.MakeDir("env/sub");
  ::setenv("JS_SUPPORT_TEST_DIR", tmp_.Path("env").c_str(), 1);
  EXPECT_TRUE(ChangeDir(host_, "%js_support_test_dir%/sub"));
  EXPECT_EQ(Cwd(), Canonical(tmp_.Path("env/sub")));
  ::unsetenv("JS_SUPPORT_TEST_DIR");
}

TEST_F(DirsTest, MakeDirPathReportsWhetherTheDeepestLevelWasMade) {
  // Every missing level is made in turn.
  EXPECT_TRUE(MakeDirPath(host_, tmp_.Path("x/y/z")));
  EXPECT_TRUE(fs::is_directory(tmp_.Path("x/y/z")));
  // Already there: false, nothing changes.
  EXPECT_FALSE(MakeDirPath(host_, tmp_.Path("x/y/z")));
  EXPECT_FALSE(MakeDirPath(host_, tmp_.Path("x/y/")));
  // First level exists, second is made.
  EXPECT_TRUE(MakeDirPath(host_, tmp_.Path("x/w")));
  EXPECT_TRUE(fs::is_directory(tmp_.Path("x/w")));
  // Blanks are removed.
  EXPECT_TRUE(MakeDirPath(host_, tmp_.Path("sp ace/d ir")));
  EXPECT_TRUE(fs::is_directory(tmp_.Path("space/dir")));
  // Relative to the current directory, as the run makes SPAMMED and TMP.
  ASSERT_TRUE(ChangeDir(host_, tmp_.path()));
  EXPECT_TRUE(MakeDirPath(host_, "SPAMMED"));
  EXPECT_TRUE(fs::is_directory(tmp_.Path("SPAMMED")));
  // Nothing to create.
  EXPECT_FALSE(MakeDirPath(host_, ""));
  EXPECT_FALSE(MakeDirPath(host_, "/"));
}

TEST_F(DirsTest, MakeDirPathFailsBelowAFile) {
  tmp_.Write("file", "x");
  EXPECT_FALSE(MakeDirPath(host_, tmp_.Path("file/sub")));
  EXPECT_EQ(tmp_.Read("file"), "x");
}

TEST_F(DirsTest, DeleteFile) {
  tmp_.Write("p.pkt", "data");
  tmp_.Write("q.pkt", "data");
  EXPECT_TRUE(DeleteFile(host_, tmp_.Path("p.pkt")));
  EXPECT_FALSE(tmp_.Exists("p.pkt"));
  EXPECT_FALSE(DeleteFile(host_, tmp_.Path("p.pkt")));
  // No wildcard expansion.
  EXPECT_FALSE(DeleteFile(host_, tmp_.Path("*.pkt")));
  EXPECT_TRUE(tmp_.Exists("q.pkt"));
}

}  // namespace
}  // namespace js
