// Files, directory search and renames on the real host, in a temporary
// directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/errno_map.h"
#include "platform/host.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

using testing::TempDir;

std::string ReadAll(File& f) {
  std::string s(1000, '\0');
  size_t got = 0;
  EXPECT_TRUE(f.Read(s.data(), s.size(), &got).ok());
  s.resize(got);
  return s;
}

TEST(HostFiles, OpenModesKeepDosSemantics) {
  TempDir dir;
  Host& host = RealHost();
  std::unique_ptr<File> f;
  const std::string name = dir.Path("A.PKT");

  // Missing file: kReadWrite and kAppend fail, and neither creates it.
  EXPECT_EQ(host.OpenFile(name, OpenMode::kReadWrite, &f).code(), kDosFileNotFound);
  EXPECT_EQ(host.OpenFile(name, OpenMode::kAppend, &f).code(), kDosFileNotFound);
  EXPECT_FALSE(f);
  EXPECT_FALSE(dir.Exists("A.PKT"));
  // A missing directory is "path not found", in every mode.
  EXPECT_EQ(host.OpenFile(dir.Path("none/A.PKT"), OpenMode::kReadWrite, &f).code(),
            kDosPathNotFound);
  EXPECT_EQ(host.OpenFile(dir.Path("none/A.PKT"), OpenMode::kCreate, &f).code(), kDosPathNotFound);

  ASSERT_TRUE(host.OpenFile(name, OpenMode::kCreateNew, &f).ok());
  ASSERT_TRUE(f->Write("hello world", 11).ok());
  ASSERT_TRUE(f->Close().ok());
  EXPECT_EQ(host.OpenFile(name, OpenMode::kCreateNew, &f).code(), kDosFileExists);
  EXPECT_EQ(dir.Read("A.PKT"), "hello world");

  // kAppend writes at the end even after a seek.
  ASSERT_TRUE(host.OpenFile(name, OpenMode::kAppend, &f).ok());
  ASSERT_TRUE(f->Seek(0).ok());
  ASSERT_TRUE(f->Write("!", 1).ok());
  f.reset();
  EXPECT_EQ(dir.Read("A.PKT"), "hello world!");

  // kReadWrite: positioned at 0, reads to the end with a short count, no error.
  ASSERT_TRUE(host.OpenFile(name, OpenMode::kReadWrite, &f).ok());
  int64_t size = 0;
  ASSERT_TRUE(f->Size(&size).ok());
  EXPECT_EQ(size, 12);
  EXPECT_EQ(ReadAll(*f), "hello world!");
  ASSERT_TRUE(f->Seek(6).ok());
  EXPECT_EQ(ReadAll(*f), "world!");
  EXPECT_EQ(ReadAll(*f), "");  // at the end: zero bytes, still ok

  // kCreate replaces it with an empty file.
  ASSERT_TRUE(host.OpenFile(name, OpenMode::kCreate, &f).ok());
  f.reset();
  EXPECT_EQ(dir.Read("A.PKT"), "");

  // A directory cannot be opened as a file.
  EXPECT_EQ(host.OpenFile(dir.path(), OpenMode::kReadWrite, &f).code(), kDosAccessDenied);
}

// A file the program creates is always a new one: nothing placed under its
// name beforehand (a symbolic link, a second name of another file) makes
// it write anywhere else.
TEST(HostFiles, CreatedFilesNeverWriteThroughALink) {
  TempDir dir;
  Host& host = RealHost();
  dir.Write("victim", "precious");
  std::filesystem::create_symlink(dir.Path("victim"), dir.Path("soft"));
  std::filesystem::create_symlink(dir.Path("missing"), dir.Path("dangling"));
  std::filesystem::create_hard_link(dir.Path("victim"), dir.Path("hard"));
  std::unique_ptr<File> f;
  for (const char* name : {"soft", "dangling", "hard"}) {
    EXPECT_EQ(host.OpenFile(dir.Path(name), OpenMode::kCreateNew, &f).code(), kDosFileExists)
        << name;
    ASSERT_TRUE(host.OpenFile(dir.Path(name), OpenMode::kCreate, &f).ok()) << name;
    ASSERT_TRUE(f->Write("new", 3).ok());
    f.reset();
    EXPECT_FALSE(std::filesystem::is_symlink(dir.Path(name))) << name;
    EXPECT_EQ(dir.Read(name), "new") << name;
  }
  EXPECT_EQ(dir.Read("victim"), "precious");
  EXPECT_FALSE(dir.Exists("missing"));
  // A name that stays taken (a directory) is refused.
  dir.MakeDir("sub");
  EXPECT_EQ(host.OpenFile(dir.Path("sub"), OpenMode::kCreate, &f).code(), kDosAccessDenied);
}

// Listing shows every entry as it is; removing takes any kind of entry,
// a directory with everything below it, and never what a link points at.
TEST(HostEntries, ListAndRemoveWithoutFollowingLinks) {
  TempDir dir;
  Host& host = RealHost();
  dir.Write("outside/victim", "precious");
  dir.Write("w/plain", "12345");
  dir.Write("w/.hidden", "x");
  dir.Write("w/sub/deeper/file", "x");
  std::filesystem::create_directory_symlink(dir.Path("outside"), dir.Path("w/sub/out"));
  std::filesystem::create_symlink(dir.Path("outside/victim"), dir.Path("w/link"));
  std::filesystem::create_hard_link(dir.Path("outside/victim"), dir.Path("w/hard"));
  ASSERT_EQ(::mkfifo(dir.Path("w/fifo").c_str(), 0600), 0);
  ASSERT_EQ(::chmod(dir.Path("w/sub/deeper").c_str(), 0), 0);

  std::vector<DirEntry> entries;
  ASSERT_TRUE(host.ListEntries(dir.Path("w"), &entries).ok());
  std::vector<std::string> shown;
  for (const DirEntry& e : entries) {
    shown.push_back(e.name + (e.plain ? " plain" : "") + (e.is_link ? " link" : "") +
                    (e.is_directory ? " dir" : ""));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{".hidden plain", "fifo", "hard", "link link",
                                             "plain plain", "sub dir"}));
  EXPECT_EQ(entries[4].size, 5);

  for (const DirEntry& e : entries) EXPECT_TRUE(host.RemoveTree(dir.Path("w/" + e.name)).ok()) << e.name;
  ASSERT_TRUE(host.ListEntries(dir.Path("w"), &entries).ok());
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(dir.Read("outside/victim"), "precious");
  EXPECT_TRUE(host.RemoveTree(dir.Path("w/gone")).ok());  // nothing there: fine
  EXPECT_EQ(host.ListEntries(dir.Path("none"), &entries).code(), kDosPathNotFound);
}

// Root opens any file whatever its bits, so the open runs in a child that
// gives up root first.
TEST(HostFiles, ReadOnlyFileCountsAsUnopenable) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  dir.Write("RO.PKT", "x");
  const std::string path = dir.Path("RO.PKT");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
        std::unique_ptr<File> f;
        ::_exit(RealHost().OpenFile(path, OpenMode::kReadWrite, &f).number());
      },
      ::testing::ExitedWithCode(static_cast<int>(kDosAccessDenied)), "");
}

// A name in a mail directory may hold anything a stranger's archive or a
// local user put there: the read modes open regular files only, and never
// wait for a FIFO's writer.  The configuration may come from a pipe.
TEST(HostFiles, ReadModesRefuseWhatIsNoRegularFile) {
  TempDir dir;
  const std::string fifo = dir.Path("0000AAAA.PKT");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Held open for writing here, so that an open that does not look first
  // succeeds instead of blocking the test.
  const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  dir.MakeDir("0000BBBB.PKT");
  for (const std::string& path : {fifo, dir.Path("0000BBBB.PKT"), std::string("/dev/null")}) {
    for (OpenMode mode : {OpenMode::kReadWrite, OpenMode::kReadOnly}) {
      std::unique_ptr<File> f;
      const Status opened = RealHost().OpenFile(path, mode, &f);
      EXPECT_EQ(opened.code(), kDosAccessDenied) << path;
      EXPECT_EQ(f, nullptr);
    }
  }
  ASSERT_EQ(::write(writer, "KEY x\r\n", 7), 7);
  std::unique_ptr<File> config;
  ASSERT_TRUE(RealHost().OpenFile(fifo, OpenMode::kReadAny, &config).ok());
  ::close(writer);
  char buf[16];
  size_t got = 0;
  ASSERT_TRUE(config->Read(buf, sizeof buf, &got).ok());
  EXPECT_EQ(std::string(buf, got), "KEY x\r\n");

  // A regular file reads as always (the non-blocking open is undone).
  dir.Write("0000CCCC.PKT", "packet");
  std::unique_ptr<File> f;
  ASSERT_TRUE(RealHost().OpenFile(dir.Path("0000CCCC.PKT"), OpenMode::kReadOnly, &f).ok());
  ASSERT_TRUE(f->Read(buf, sizeof buf, &got).ok());
  EXPECT_EQ(std::string(buf, got), "packet");
}

TEST(HostFiles, FullDeviceGivesWriteFault) {
  std::unique_ptr<File> f;
  if (!RealHost().OpenFile("/dev/full", OpenMode::kAppend, &f).ok()) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(f->Write("x", 1).code(), kDosWriteFault);
}

TEST(HostFiles, ErrnoMapsToDosCodes) {
  const struct {
    int err;
    DosError fallback;
    DosError code;
  } cases[] = {
      {ENOENT, kDosReadFault, kDosFileNotFound},   {ENOTDIR, kDosReadFault, kDosPathNotFound},
      {EMFILE, kDosReadFault, kDosTooManyOpenFiles}, {EACCES, kDosReadFault, kDosAccessDenied},
      {EROFS, kDosWriteFault, kDosAccessDenied},   {ENOSPC, kDosReadFault, kDosWriteFault},
      {EDQUOT, kDosReadFault, kDosWriteFault},     {EFBIG, kDosReadFault, kDosWriteFault},
      {EXDEV, kDosReadFault, kDosNotSameDevice},   {EEXIST, kDosReadFault, kDosFileExists},
      {EIO, kDosReadFault, kDosReadFault},         {EIO, kDosWriteFault, kDosWriteFault},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DosCodeFromErrno(c.err, c.fallback), c.code) << "errno " << c.err;
  }
}

std::vector<std::string> Names(const std::vector<DirEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name + (e.is_directory ? "/" : ""));
  return names;
}

TEST(HostFindFiles, AttributesHiddenNamesAndOrder) {
  TempDir dir;
  dir.Write("b.pkt", "12345");
  dir.Write("A.PKT", "1");
  dir.Write("c.txt", "");
  dir.Write(".hidden.pkt", "");
  dir.MakeDir("0000ABCD.PNT");
  dir.MakeDir("sub.pkt");
  ASSERT_EQ(::mkfifo(dir.Path("fifo.pkt").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir.Path("gone"), dir.Path("dangling.pkt"));
  std::filesystem::create_symlink(dir.Path("b.pkt"), dir.Path("link.pkt"));
  Host& host = RealHost();
  std::vector<DirEntry> found;

  // Regular files only (links followed), byte order, sizes; no FIFO, no
  // dangling link, no hidden name.
  ASSERT_TRUE(host.FindFiles(dir.path(), "*.PKT", kAttrArchive, &found).ok());
  EXPECT_EQ(Names(found), (std::vector<std::string>{"A.PKT", "b.pkt", "link.pkt"}));
  EXPECT_EQ(found[1].size, 5);

  ASSERT_TRUE(host.FindFiles(dir.path(), "*.pkt", kAttrArchive | kAttrHidden, &found).ok());
  EXPECT_EQ(Names(found), (std::vector<std::string>{".hidden.pkt", "A.PKT", "b.pkt", "link.pkt"}));

  ASSERT_TRUE(host.FindFiles(dir.path() + "/", "*.*", kAttrDirectory, &found).ok());
  EXPECT_EQ(Names(found), (std::vector<std::string>{"./", "../", "0000ABCD.PNT/", "sub.pkt/"}));

  ASSERT_TRUE(host.FindFiles(dir.path(), "*.*", kAttrArchive | kAttrDirectory, &found).ok());
  EXPECT_EQ(found.size(), 8u);

  ASSERT_TRUE(host.FindFiles(dir.path(), "*.MSG", kAttrArchive, &found).ok());
  EXPECT_TRUE(found.empty());
}

// Asked again and again, the names always agree with a fresh listing,
// whatever changed in the directory, or behind a link in it, in between.
TEST(HostFindFiles, FileNamesFollowEveryChange) {
  TempDir dir;
  dir.MakeDir("out");
  dir.MakeDir("elsewhere");
  dir.Write("out/00010002.flo", "");
  Host& host = RealHost();
  const std::string out = dir.Path("out") + "/";
  auto names = [&] {
    std::vector<std::string> found;
    EXPECT_TRUE(host.FindFileNames(out, "*.?LO", &found).ok());
    return found;
  };
  auto fresh = [&] {
    std::vector<DirEntry> entries;
    EXPECT_TRUE(host.FindFiles(out, "*.?LO", kAttrArchive, &entries).ok());
    std::vector<std::string> found;
    for (const DirEntry& e : entries) found.push_back(e.name);
    return found;
  };
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"nothing",
       [] {
       }},
      {"a packet arrives",
       [&] {
         dir.Write("out/0100002d.pkt", "x");
       }},
      {"a flow file is made",
       [&] {
         dir.Write("out/00010003.CLO", "");
       }},
      {"one is renamed in",
       [&] {
         dir.Write("elsewhere/00010004.hlo", "");
         std::filesystem::rename(dir.Path("elsewhere/00010004.hlo"), dir.Path("out/00010004.hlo"));
       }},
      {"one is renamed away",
       [&] {
         std::filesystem::rename(dir.Path("out/00010002.flo"), dir.Path("out/00010002.xxx"));
       }},
      {"one is deleted",
       [&] {
         std::filesystem::remove(dir.Path("out/00010003.CLO"));
       }},
      // A link's target changes where no watch on out/ sees it.
      {"a dangling link is made",
       [&] {
         std::filesystem::create_symlink(dir.Path("elsewhere/00010005.flo"),
                                         dir.Path("out/00010005.flo"));
       }},
      {"its target appears",
       [&] {
         dir.Write("elsewhere/00010005.flo", "");
       }},
      {"its target goes",
       [&] {
         std::filesystem::remove(dir.Path("elsewhere/00010005.flo"));
       }},
      {"its target comes back",
       [&] {
         dir.Write("elsewhere/00010005.flo", "");
       }},
      {"the directory is replaced",
       [&] {
         std::filesystem::rename(dir.Path("out"), dir.Path("gone"));
         dir.MakeDir("out");
         dir.Write("out/00020001.ilo", "");
       }},
      {"the old one is deleted",
       [&] {
         std::filesystem::remove_all(dir.Path("gone"));
       }},
  };
  for (const auto& c : changes) {
    (void)names();  // a listing to keep
    c.change();
    EXPECT_EQ(names(), fresh()) << "after: " << c.what;
    EXPECT_EQ(names(), fresh()) << "again after: " << c.what;
  }
  std::vector<std::string> found;
  EXPECT_EQ(host.FindFileNames(dir.Path("none/"), "*.?LO", &found).code(), kDosPathNotFound);
}

// A dangling link is passed over, not taken for a failed listing, even as
// the last entry read.
TEST(HostFindFiles, DanglingLinkAloneIsAnEmptyListing) {
  TempDir dir;
  dir.MakeDir("out");
  std::filesystem::create_symlink(dir.Path("gone.flo"), dir.Path("out/00010002.flo"));
  std::vector<DirEntry> entries{DirEntry{"stale", false, 0}};
  EXPECT_TRUE(RealHost().FindFiles(dir.Path("out/"), "*.?LO", kAttrArchive, &entries).ok());
  EXPECT_TRUE(entries.empty());
  std::vector<std::string> names{"stale"};
  EXPECT_TRUE(RealHost().FindFileNames(dir.Path("out/"), "*.?LO", &names).ok());
  EXPECT_TRUE(names.empty());
}

TEST(HostFindFiles, MissingDirectoryIsPathNotFound) {
  TempDir dir;
  dir.Write("file", "");
  std::vector<DirEntry> found{DirEntry{"stale", false, 0}};
  EXPECT_EQ(RealHost().FindFiles(dir.Path("none"), "*.*", kAttrArchive, &found).code(),
            kDosPathNotFound);
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(RealHost().FindFiles(dir.Path("file"), "*.*", kAttrArchive, &found).code(),
            kDosPathNotFound);
}

TEST(HostRename, NoReplaceKeepsBothFilesWhenTargetExists) {
  TempDir dir;
  dir.Write("from", "new");
  dir.Write("to", "old");
  Host& host = RealHost();
  EXPECT_EQ(host.RenameNoReplace(dir.Path("from"), dir.Path("to")).code(), kDosAccessDenied);
  EXPECT_EQ(dir.Read("from"), "new");
  EXPECT_EQ(dir.Read("to"), "old");

  EXPECT_TRUE(host.RenameNoReplace(dir.Path("from"), dir.Path("moved")).ok());
  EXPECT_FALSE(dir.Exists("from"));
  EXPECT_EQ(dir.Read("moved"), "new");
  EXPECT_EQ(host.RenameNoReplace(dir.Path("from"), dir.Path("x")).code(), kDosFileNotFound);

  EXPECT_TRUE(host.RenameReplace(dir.Path("moved"), dir.Path("to")).ok());
  EXPECT_EQ(dir.Read("to"), "new");
  EXPECT_FALSE(dir.Exists("moved"));
}

// Descriptors of this process that refer to a file whose name is gone,
// by the name it had.
bool StillReferenced(const std::string& path) {
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(fd.path(), error).string() == path + " (deleted)") {
      return true;
    }
  }
  return false;
}

bool LetGoWithin(const std::string& path, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (StillReferenced(path)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A file that a rename replaced is not freed (its blocks free for the next
// file written) before a sync has brought the rename to disk.
TEST(HostRename, ReplacedFileIsFreedOnlyAfterASyncThatFollows) {
  TempDir dir;
  Host& host = RealHost();
  for (const bool in_background : {false, true}) {
    SCOPED_TRACE(in_background ? "StartSync" : "SyncFileSystem");
    dir.Write("new", "new");
    dir.Write("old", "old");
    const std::string old_path = dir.Path("old");
    ASSERT_TRUE(host.RenameReplace(dir.Path("new"), old_path).ok());
    EXPECT_EQ(dir.Read("old"), "new");
    EXPECT_TRUE(StillReferenced(old_path));
    if (in_background) {
      std::unique_ptr<SyncUnderWay> sync = host.StartSync({dir.path()});
      std::string failed;
      EXPECT_TRUE(StillReferenced(old_path));  // until the sync is seen done
      ASSERT_TRUE(sync->Wait(&failed).ok()) << failed;
    } else {
      ASSERT_TRUE(host.SyncFileSystem(dir.path()).ok());
    }
    EXPECT_TRUE(LetGoWithin(old_path, std::chrono::seconds(10)));
  }
}

TEST(HostRename, AcrossFileSystemsIsNotSameDevice) {
  TempDir dir;
  Host& host = RealHost();
  const std::string other = "/dev/shm";
  if (!std::filesystem::is_directory(other) || host.SameFileSystem(dir.path(), other)) {
    GTEST_SKIP() << "no second file system to rename across";
  }
  dir.Write("from", "x");
  const std::string target = other + "/jstest-rename-" + std::to_string(::getpid());
  EXPECT_EQ(host.RenameNoReplace(dir.Path("from"), target).code(), kDosNotSameDevice);
  EXPECT_EQ(host.RenameReplace(dir.Path("from"), target).code(), kDosNotSameDevice);
  EXPECT_TRUE(dir.Exists("from"));
  EXPECT_FALSE(host.FileExists(target));
}

TEST(HostFileSystem, FileAboutToBeWrittenUsesItsDirectory) {
  TempDir dir;
  Host& host = RealHost();
  EXPECT_TRUE(host.SameFileSystem(dir.Path("not-yet.pkt"), dir.path()));
  EXPECT_FALSE(host.SameFileSystem(dir.path(), "/proc"));
  int64_t free_bytes = 0;
  ASSERT_TRUE(host.FreeSpace(dir.Path("not-yet.pkt"), &free_bytes).ok());
  EXPECT_GT(free_bytes, 0);
  EXPECT_FALSE(host.IsFloppyDrive(dir.path()));
}

}  // namespace
}  // namespace js
