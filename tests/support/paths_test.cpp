/*
 * Checks the path helpers on text alone: no file or directory is made, so the expected results
 * follow from the spelling of the paths.
 */
#include "support/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace js {
namespace {

TEST(ExpandPath, ResolvesAgainstBase) {
  struct Case {
    const char* base;
    const char* path;
    const char* want;
  } cases[] = {
      {"/mail/out", "x.pkt", "/mail/out/x.pkt"},
      {"/mail/out/", "x.pkt", "/mail/out/x.pkt"},
      {"/mail/out", "/abs/Y.PKT", "/abs/Y.PKT"},
      {"/mail/out", "../in/./A.b", "/mail/in/A.b"},
      {"/mail/out", "sub//dir/", "/mail/out/sub/dir"},
      {"/mail", "../../../x", "/x"},  // ".." at the root stays at the root
      {"/mail", "..", "/"},
      {"/mail/", "", "/mail"},
      {"/", ".", "/"},
      {"/a", "b/../../c/..", "/"},
      {"/a", "..b/.c", "/a/..b/.c"},  // only whole levels are special
  };
  // For "/a" with "b/../../c/..", b is entered and left, the next ".." leaves a, and c is entered
  // and left, which ends at "/".
  for (const Case& c : cases) EXPECT_EQ(ExpandPath(c.base, c.path), c.want) << c.base << " + " << c.path;
}

TEST(SplitPath, DirectoryWithSlashAndName) {
  struct Case {
    const char* path;
    const char* dir;
    const char* file;
  } cases[] = {
      {"/mail/out/*.PKT", "/mail/out/", "*.PKT"},
      {"*.*", "", "*.*"},
      {"/mail/", "/mail/", ""},
      {"/x", "/", "x"},
  };
  // The slash stays with the directory, so in each row dir followed by file spells the path again.
  for (const Case& c : cases) {
    std::string dir, file;
    SplitPath(c.path, &dir, &file);
    EXPECT_EQ(dir, c.dir) << c.path;
    EXPECT_EQ(file, c.file) << c.path;
  }
}

TEST(PathTexts, NamePartAndSlashes) {
  EXPECT_EQ(FileNamePart("/in/X.PKT"), "X.PKT");
  // A colon ends the directory part just as a slash does.
  EXPECT_EQ(FileNamePart("A:B"), "B");
  EXPECT_EQ(FileNamePart("X.PKT"), "X.PKT");
  EXPECT_EQ(FileNamePart("/in/"), "");
  // Host names are never cut: a cut name would be another file.
  EXPECT_EQ(FileNamePart("/in/" + std::string(100, 'n')), std::string(100, 'n'));

  EXPECT_EQ(DirPathWithSlash(" a b /c "), "ab/c/");
  // Blanks go first, and a text that is then empty gets no slash, since "/" would name the root.
  EXPECT_EQ(DirPathWithSlash("   "), "");
  EXPECT_EQ(DirPathWithSlash("/a/"), "/a/");

  EXPECT_EQ(StripTrailingSlash("/a/"), "/a");
  EXPECT_EQ(StripTrailingSlash("/a"), "/a");
  // Without its slash the root would become an empty path.
  EXPECT_EQ(StripTrailingSlash("/"), "/");
  EXPECT_EQ(StripTrailingSlash(""), "");
}

}  // namespace
}  // namespace js
