// The real host for Linux: files, directories, clock, environment,
// children, console and speaker, with errno mapped to DOS-style codes.
// Runs as root, a file, directory or lock file it creates takes the
// owner and group of its directory (platform/ownership.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <utility>

#include "platform/background_closer.h"
#include "platform/child_process.h"
#include "platform/errno_map.h"
#include "platform/host.h"
#include "platform/ownership.h"
#include "platform/posix_console.h"
#include "platform/posix_file.h"
#include "platform/quiet_thread.h"
#include "platform/replaced_files.h"
#include "platform/speaker.h"
#include "platform/stop_signals.h"
#include "platform/watched_listings.h"
#include "platform/wildcard.h"

namespace js {
namespace {

constexpr unsigned kFloppyMajor = 2;  // Linux block major of floppy drives

std::string ParentOf(const std::string& path) { return ParentDirectory(path); }

// stat of path, or of its directory when the path itself does not exist
// (a file about to be written).
bool StatPathOrParent(const std::string& path, struct stat* st) {
  if (::stat(path.empty() ? "." : path.c_str(), st) == 0) return true;
  return ::stat(ParentOf(path).c_str(), st) == 0;
}

Status RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return Status::Ok();
  }
  int err = errno;
  if (err != EINVAL && err != ENOSYS && err != ENOTSUP) {
    if (err == EEXIST) return Status::Error(kDosAccessDenied, "rename: " + to + " exists");
    return ErrnoStatus(err, kDosAccessDenied, "rename", from);
  }
  // The file system cannot rename exclusively: a hard link claims the new
  // name atomically, then the old name goes.
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) == 0) return Status::Ok();
    int unlink_err = errno;
    ::unlink(to.c_str());
    return ErrnoStatus(unlink_err, kDosAccessDenied, "rename", from);
  }
  err = errno;
  if (err == EEXIST) return Status::Error(kDosAccessDenied, "rename: " + to + " exists");
  if (err != EPERM && err != ENOTSUP) return ErrnoStatus(err, kDosAccessDenied, "rename", from);
  // No hard links here either (or a directory): check, then rename.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return Status::Error(kDosAccessDenied, "rename: " + to + " exists");
  if (::rename(from.c_str(), to.c_str()) != 0) return ErrnoStatus(errno, kDosAccessDenied, "rename", from);
  return Status::Ok();
}

class FlockLock : public HeldLock {
 public:
  explicit FlockLock(int fd) : fd_(fd) {}
  ~FlockLock() override { ::close(fd_); }  // the lock goes with it
  FlockLock(const FlockLock&) = delete;
  FlockLock& operator=(const FlockLock&) = delete;

 private:
  int fd_;
};

// flock, not fcntl: its locks belong to the open file, so two locks of
// one process exclude each other too, and the kernel drops them with the
// last descriptor, whatever way the process ends.
Status LockPath(const std::string& path, std::unique_ptr<HeldLock>* lock) {
  lock->reset();
  struct stat st;
  const bool directory = (!path.empty() && path.back() == '/') ||
                         (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  int fd;
  if (directory) {
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } else {
    const bool existed = ::lstat(path.c_str(), &st) == 0;
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 && !existed) TakeDirectoryOwner(path, fd);
    // A lock file we may only read locks as well.
    if (fd < 0 && existed && (errno == EACCES || errno == EROFS)) {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    }
  }
  if (fd < 0) return ErrnoStatus(errno, kDosAccessDenied, "lock", path);
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) {
      return Status::Error(kDosLockViolation, "lock: " + path + ": held by another process",
                           "Locked by another process");
    }
    return ErrnoStatus(err, kDosAccessDenied, "lock", path);
  }
  *lock = std::make_unique<FlockLock>(fd);
  return Status::Ok();
}

// Removes name (relative to the directory dir_fd) whatever it is, never
// following a symbolic link: a directory is emptied through its own
// descriptor first.  Directories without access for the owner are opened
// up first (an archive can restore such modes).
Status RemoveAt(int dir_fd, const std::string& name, const std::string& shown) {
  struct stat st;
  if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return Status::Ok();
    return ErrnoStatus(errno, kDosAccessDenied, "remove", shown);
  }
  if (S_ISDIR(st.st_mode)) {
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(dir_fd, name.c_str(), flags);
    if (fd < 0 && errno == EACCES &&
        ::fchmodat(dir_fd, name.c_str(), S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0) {
      fd = ::openat(dir_fd, name.c_str(), flags);
    }
    if (fd < 0) return ErrnoStatus(errno, kDosAccessDenied, "remove", shown);
    (void)::fchmod(fd, S_IRWXU);  // room to remove what is inside
    DIR* d = ::fdopendir(fd);
    if (!d) {
      int err = errno;
      ::close(fd);
      return ErrnoStatus(err, kDosAccessDenied, "remove", shown);
    }
    std::vector<std::string> children;
    while (dirent* e = ::readdir(d)) {
      std::string child = e->d_name;
      if (child != "." && child != "..") children.push_back(std::move(child));
    }
    Status status;
    for (const std::string& child : children) {
      status = RemoveAt(::dirfd(d), child, shown + "/" + child);
      if (!status.ok()) break;
    }
    ::closedir(d);
    if (!status.ok()) return status;
    if (::unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
      return ErrnoStatus(errno, kDosAccessDenied, "remove", shown);
    }
    return Status::Ok();
  }
  if (::unlinkat(dir_fd, name.c_str(), 0) != 0 && errno != ENOENT) {
    return ErrnoStatus(errno, kDosAccessDenied, "remove", shown);
  }
  return Status::Ok();
}

Status SyncDescriptor(int fd, const std::string& path) {
  if (::syncfs(fd) != 0) {
    if (errno != ENOSYS) return ErrnoStatus(errno, kDosWriteFault, "sync file system", path);
    ::sync();  // a kernel without syncfs: everything, every file system
  }
  return Status::Ok();
}

// Syncs file systems, one after the other, on a thread of its own (or at
// once, when no thread can be made); done runs in Wait() after they all
// succeeded.
class ThreadSync : public SyncUnderWay {
 public:
  ThreadSync(std::vector<std::pair<int, std::string>> targets, std::function<void()> done)
      : targets_(std::move(targets)), done_(std::move(done)) {
    if (!thread_.Start([this] { Run(); })) Run();
  }
  ~ThreadSync() override { thread_.Join(); }

  Status Wait(std::string* failed) override {
    thread_.Join();
    *failed = failed_;
    if (status_.ok() && done_) {
      done_();
      done_ = nullptr;
    }
    return status_;
  }

 private:
  void Run() {
    for (const auto& [fd, path] : targets_) {
      status_ = SyncDescriptor(fd, path);
      if (!status_.ok()) {
        failed_ = path;
        return;
      }
    }
  }

  std::vector<std::pair<int, std::string>> targets_;
  std::function<void()> done_;
  Status status_;
  std::string failed_;
  QuietThread thread_;
};

// Opens a directory for a read that EndListing ends; a directory that is
// missing (or a name that is none) is "path not found".
Status BeginListing(const std::string& where, std::string_view what, DIR** d) {
  *d = ::opendir(where.c_str());
  if (*d != nullptr) return Status::Ok();
  DosError code = DosCodeFromErrno(errno, kDosPathNotFound);
  if (code == kDosFileNotFound) code = kDosPathNotFound;
  return Status::Error(code, std::string(what) + ": " + where);
}

// Ends a directory read whose readdir loop just stopped: an error (errno
// set by readdir) empties the entries, else they are sorted by name.
Status EndListing(DIR* d, std::string_view what, const std::string& where,
                  std::vector<DirEntry>* entries) {
  const int err = errno;
  ::closedir(d);
  if (err != 0) {
    entries->clear();
    return ErrnoStatus(err, kDosReadFault, what, where);
  }
  std::sort(entries->begin(), entries->end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return Status::Ok();
}

class PosixHost : public Host {
 public:
  PosixHost() : speaker_(console_.output_is_terminal()) {}
  // At the end of the process (main() has returned): the terminal and the
  // speaker as they were found, every descriptor handed to the closer
  // closed.
  ~PosixHost() override {
    speaker_.Silence();
    console_.Restore();
    closer_.Drain();
  }

  Status OpenFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    return OpenPosixFile(path, mode, file);
  }

  Status DeleteFile(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return ErrnoStatus(errno, kDosAccessDenied, "delete", path);
    return Status::Ok();
  }

  // The file replaced stays referenced until a sync makes the rename
  // durable (platform/replaced_files.h), so its blocks and inode are not
  // given to new files before then.  One that cannot be referenced, or
  // one more than the most held, is covered by a sync at once.
  Status RenameReplace(const std::string& from, const std::string& to) override {
    const int replaced = ReplacedFiles::Reference(to);
    if (::rename(from.c_str(), to.c_str()) != 0) {
      const int err = errno;
      ReplacedFiles::Drop(replaced);
      return ErrnoStatus(err, kDosAccessDenied, "rename", from);
    }
    replaced_.Keep(replaced);
    // A failure here shows again at the caller's own sync.
    if (replaced == ReplacedFiles::kCannot || replaced_.full()) (void)SyncFileSystem(to);
    return Status::Ok();
  }

  Status RenameNoReplace(const std::string& from, const std::string& to) override {
    return RenameWithoutReplacing(from, to);
  }

  Status SyncDirectory(const std::string& dir) override {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus(errno, kDosAccessDenied, "open directory", dir);
    Status result;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
      result = ErrnoStatus(errno, kDosWriteFault, "sync directory", dir);
    }
    ::close(fd);
    return result;
  }

  // One descriptor per file system is kept open for the whole run: the
  // kernel reports a write-back failure to syncfs only on descriptors that
  // were open when it happened, so a fresh descriptor per call would miss
  // failures of earlier background write-back.
  Status SyncFileSystem(const std::string& path) override {
    int fd = -1;
    dev_t dev = 0;
    Status status = FileSystemDescriptor(path, &fd, &dev);
    if (!status.ok()) return status;
    const uint64_t mark = replaced_.Mark();
    status = SyncDescriptor(fd, path);
    if (status.ok()) replaced_.Release(dev, mark);
    return status;
  }

  // The syncs run on a thread of their own that does nothing else; the
  // descriptors are found here, only syncfs runs on the thread.
  std::unique_ptr<SyncUnderWay> StartSync(std::vector<std::string> paths) override {
    std::vector<std::pair<int, std::string>> targets;
    std::vector<dev_t> devs;
    for (std::string& path : paths) {
      int fd = -1;
      dev_t dev = 0;
      Status status = FileSystemDescriptor(path, &fd, &dev);
      if (!status.ok()) return FileSystem::StartSync({path});  // fails the same way, at once
      targets.emplace_back(fd, std::move(path));
      devs.push_back(dev);
    }
    const uint64_t mark = replaced_.Mark();
    return std::make_unique<ThreadSync>(std::move(targets), [this, devs, mark] {
      for (dev_t dev : devs) replaced_.Release(dev, mark);
    });
  }

  // Anything of that name counts, so that a caller never takes a name
  // that a directory or other entry already holds.
  bool FileExists(const std::string& path) override {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
  }

  Status GetFileInfo(const std::string& path, FileInfo* owner) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return ErrnoStatus(errno, kDosFileNotFound, "stat", path);
    owner->uid = st.st_uid;
    owner->gid = st.st_gid;
    owner->mode = st.st_mode & 07777;
    owner->inode = static_cast<uint64_t>(st.st_ino);
    owner->size = static_cast<int64_t>(st.st_size);
    owner->modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return Status::Ok();
  }

  Status SetOwner(const std::string& path, const FileInfo& owner) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return ErrnoStatus(errno, kDosFileNotFound, "stat", path);
    if (st.st_uid != owner.uid || st.st_gid != owner.gid) {
      // Not root: the owner cannot be given away, a group of our own can.
      if (::chown(path.c_str(), owner.uid, owner.gid) != 0 && st.st_gid != owner.gid) {
        int ignored = ::chown(path.c_str(), static_cast<uid_t>(-1), owner.gid);
        (void)ignored;
      }
    }
    // After chown, which may clear set-id bits.
    if (::chmod(path.c_str(), static_cast<mode_t>(owner.mode & 07777)) != 0) {
      return ErrnoStatus(errno, kDosAccessDenied, "chmod", path);
    }
    return Status::Ok();
  }

  Status TryLock(const std::string& path, std::unique_ptr<HeldLock>* lock) override {
    return LockPath(path, lock);
  }

  // An existing entry gives kDosAccessDenied, as DOS did.
  Status MakeDir(const std::string& path) override {
    if (::mkdir(path.c_str(), 0777) != 0) {
      int err = errno;
      if (err == EEXIST) return Status::Error(kDosAccessDenied, "make directory: " + path + " exists");
      return ErrnoStatus(err, kDosAccessDenied, "make directory", path);
    }
    TakeDirectoryOwner(path, -1);
    return Status::Ok();
  }

  Status ChangeDir(const std::string& path) override {
    if (::chdir(path.c_str()) != 0) {
      DosError code = DosCodeFromErrno(errno, kDosPathNotFound);
      if (code == kDosFileNotFound) code = kDosPathNotFound;
      return Status::Error(code, "change directory: " + path);
    }
    return Status::Ok();
  }

  std::string CurrentDir() override {
    std::string dir;
    if (char* cwd = ::getcwd(nullptr, 0)) {
      dir = cwd;
      std::free(cwd);
    }
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
  }

  Status MakeTempDir(std::string* path) override {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/junksift-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) {
      return ErrnoStatus(errno, kDosPathNotFound, "make scratch directory", templ);
    }
    *path = templ + "/";
    return Status::Ok();
  }

  Status RemoveTree(const std::string& path) override {
    if (path.empty()) return Status::Error(kDosFileNotFound, "remove: empty name");
    return RemoveAt(AT_FDCWD, path, path);
  }

  Status FindFiles(const std::string& dir, const std::string& pattern, int attributes,
                   std::vector<DirEntry>* entries) override {
    bool links = false;
    return Search(dir.empty() ? "." : dir, pattern, attributes, entries, &links);
  }

  // Answers from the last listing while the kernel reports no entry
  // matching pattern created, deleted or renamed in dir since, and reads
  // the directory again otherwise (platform/watched_listings.h).  A
  // listing with a symbolic link among its matching names (dangling ones
  // too) is never kept: the link's target can appear, change or go in
  // another directory, where no watch sees it.
  Status FindFileNames(const std::string& dir, const std::string& pattern,
                       std::vector<std::string>* names) override {
    const std::string where = dir.empty() ? "." : dir;
    if (listings_.Find(where, pattern, names)) return Status::Ok();
    const bool keep = listings_.Watch(where);  // before the listing: no change is missed
    std::vector<DirEntry> entries;
    bool links = false;
    Status status = Search(where, pattern, kAttrArchive, &entries, &links);
    names->clear();
    for (DirEntry& entry : entries) names->push_back(std::move(entry.name));
    if (status.ok() && keep && !links) listings_.Keep(where, pattern, *names);
    return status;
  }

  // FindFiles of where; *links: whether a name the pattern and the hidden
  // rule let through is a symbolic link (dangling ones too).
  Status Search(const std::string& where, const std::string& pattern, int attributes,
                std::vector<DirEntry>* entries, bool* links) {
    entries->clear();
    DIR* d = nullptr;
    if (Status opened = BeginListing(where, "search", &d); !opened.ok()) return opened;
    int fd = ::dirfd(d);
    // errno is cleared before every readdir: an entry skipped because
    // fstatat failed (a dangling link) must not read as a failed listing.
    for (;;) {
      errno = 0;
      dirent* e = ::readdir(d);
      if (!e) break;
      std::string name = e->d_name;
      bool dot_entry = name == "." || name == "..";
      if (dot_entry && !(attributes & kAttrDirectory)) continue;
      if (!dot_entry && name[0] == '.' && !(attributes & kAttrHidden)) continue;
      if (!WildcardMatch(pattern, name)) continue;
      struct stat st;
      if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      const bool is_link = S_ISLNK(st.st_mode);
      if (is_link) *links = true;
      if (is_link && ::fstatat(fd, e->d_name, &st, 0) != 0) continue;  // a dangling link
      bool is_dir = S_ISDIR(st.st_mode);
      if (is_dir ? !(attributes & kAttrDirectory)
                 : (!S_ISREG(st.st_mode) || !(attributes & kAttrArchive))) {
        continue;
      }
      entries->push_back(DirEntry{std::move(name), is_dir,
                                  is_dir ? 0 : static_cast<int64_t>(st.st_size), is_link});
    }
    return EndListing(d, "search", where, entries);
  }

  Status ListEntries(const std::string& dir, std::vector<DirEntry>* entries) override {
    entries->clear();
    const std::string where = dir.empty() ? "." : dir;
    DIR* d = nullptr;
    if (Status opened = BeginListing(where, "list", &d); !opened.ok()) return opened;
    errno = 0;
    while (dirent* e = ::readdir(d)) {
      DirEntry entry;
      entry.name = e->d_name;
      if (entry.name == "." || entry.name == "..") continue;
      struct stat st;
      if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        entry.is_directory = S_ISDIR(st.st_mode);
        entry.is_link = S_ISLNK(st.st_mode);
        entry.plain = S_ISREG(st.st_mode) && st.st_nlink == 1;
        entry.size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
      }
      entries->push_back(std::move(entry));
      errno = 0;
    }
    return EndListing(d, "list", where, entries);
  }

  Status ResolvePath(const std::string& path, std::string* real, bool* is_link) override {
    real->clear();
    struct stat st;
    *is_link = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    char* resolved = ::realpath(path.empty() ? "." : path.c_str(), nullptr);
    if (!resolved) return ErrnoStatus(errno, kDosFileNotFound, "resolve", path);
    *real = resolved;
    std::free(resolved);
    return Status::Ok();
  }

  bool ReadsOnHelperThreads() const override { return true; }

  bool SameFileSystem(const std::string& a, const std::string& b) override {
    struct stat sa, sb;
    return StatPathOrParent(a, &sa) && StatPathOrParent(b, &sb) && sa.st_dev == sb.st_dev;
  }

  Status FreeSpace(const std::string& path, int64_t* bytes) override {
    *bytes = 0;
    struct statvfs vfs;
    if (::statvfs(path.empty() ? "." : path.c_str(), &vfs) != 0 &&
        ::statvfs(ParentOf(path).c_str(), &vfs) != 0) {
      return ErrnoStatus(errno, kDosInvalidDrive, "free space", path);
    }
    *bytes = static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
    return Status::Ok();
  }

  bool IsFloppyDrive(const std::string& path) override {
    struct stat st;
    return StatPathOrParent(path, &st) && ::major(st.st_dev) == kFloppyMajor;
  }

  std::string ProgramDir() override {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return CurrentDir();
    std::string exe(buf, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return CurrentDir();
    return exe.substr(0, slash + 1);
  }

  LocalTime Now() override {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    ::localtime_r(&ts.tv_sec, &tm);
    LocalTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = std::min(tm.tm_sec, 59);  // a leap second reads as :59
    t.hundredths = static_cast<int>(ts.tv_nsec / 10000000L);
    return t;
  }

  int64_t WallClockNs() override {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  }

  bool GetEnv(const std::string& name, std::string* value) override {
    const char* v = std::getenv(name.c_str());
    if (!v) return false;
    *value = v;
    return true;
  }

  ChildResult RunProcess(const std::string& program,
                         const std::vector<std::string>& args) override {
    bool was_polling = console_.polling();
    if (was_polling) console_.EndKeyPolling();
    ChildResult result = RunChild(program, args, console_.quiet());
    if (was_polling) console_.BeginKeyPolling();
    return result;
  }

  Console& console() override { return console_; }
  void Tone(int hertz, int milliseconds) override { speaker_.Tone(hertz, milliseconds); }
  void Silence() override { speaker_.Silence(); }
  void Delay(int milliseconds) override { SleepMilliseconds(milliseconds); }

  void SetBreakChecking(bool on) override {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    ::sigprocmask(on ? SIG_UNBLOCK : SIG_BLOCK, &set, nullptr);
  }

  void CatchStopSignals() override { js::CatchStopSignals(); }
  int StopSignal() override { return FirstStopSignal(); }

 private:
  // *dev: the file system's device.
  Status FileSystemDescriptor(const std::string& path, int* fd, dev_t* dev) {
    struct stat st;
    if (!StatPathOrParent(path, &st)) {
      return ErrnoStatus(errno, kDosPathNotFound, "sync file system", path);
    }
    auto it = file_systems_.find(st.st_dev);
    if (it == file_systems_.end()) {
      const std::string target = ::stat(path.empty() ? "." : path.c_str(), &st) == 0
                                     ? (path.empty() ? "." : path)
                                     : ParentOf(path);
      int opened =
          ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO must not block
      if (opened < 0) return ErrnoStatus(errno, kDosAccessDenied, "sync file system", path);
      it = file_systems_.emplace(st.st_dev, opened).first;
    }
    *fd = it->second;
    *dev = it->first;
    return Status::Ok();
  }

  PosixConsole console_;
  Speaker speaker_;
  std::map<dev_t, int> file_systems_;  // st_dev -> open descriptor
  BackgroundCloser closer_;
  ReplacedFiles replaced_{closer_};  // after closer_, which it feeds
  WatchedListings listings_;
};

}  // namespace

Host& RealHost() {
  static PosixHost host;
  return host;
}

}  // namespace js
