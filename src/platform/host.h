// The host seam: everything the program asks of the operating system.
// Nothing outside src/platform calls the host directly; code receives a
// Host& (through the run context) and tests substitute fakes that inject
// faults (see tests/testing/fault_host.h).
//
// Paths are native host paths with "/".  Texts are bytes, never decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace js {

// Files the program creates are always new files, made exclusively and
// never through a symbolic link: nothing placed under a name beforehand (a
// link from a bundle, say) can make the program write into another file.
//
// kRead and kReadOnly open regular files only: anything else under the name
// (a FIFO, a device, a directory, put there by whoever can write the mail
// directories) fails at once with kDosAccessDenied, "not a regular file",
// instead of blocking the open or the reads that follow.  kReadAny is for
// the one file that may be a pipe, the configuration (--config <(...)).
enum class OpenMode {
  kRead,       // existing regular file, read and write access asked (a file
               // we may not write counts as one we cannot open), at 0
  kReadOnly,   // existing regular file that is only read (packets, bundles,
               // texts): read access only, so a read-only file or file
               // system works
  kReadAny,    // like kReadOnly, but a pipe or device is read too (and may
               // block until its writer writes): the configuration
  kCreate,     // replace: whatever holds the name is removed (a link itself,
               // never its target), then a new empty file is made
               // exclusively; kDosAccessDenied when the name stays taken
  kCreateNew,  // create exclusively; fails with kDosFileExists if anything
               // (a link included) holds the name
  kAppend,     // existing file, writes go to its end; fails if missing
};

// An open file.  Owned by the caller through unique_ptr; the destructor
// closes without reporting errors, Close() reports them.
class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes into buf; *got receives the count.  A short count
  // at the end of the file is not an error.
  virtual Status Read(void* buf, size_t n, size_t* got) = 0;
  // Writes all n bytes or fails (kDosWriteFault on a full disk).
  virtual Status Write(const void* data, size_t n) = 0;
  virtual Status Seek(int64_t offset) = 0;  // absolute, from the start
  virtual Status Size(int64_t* size) = 0;
  virtual Status Sync() = 0;  // flush to stable storage
  // Starts writing what was written so far to the device and returns
  // without waiting: a hint that makes a later sync shorter, never a
  // promise that anything is on disk.
  virtual void StartWriteback() {}
  virtual Status Close() = 0;
};

// File-system syncs started by Host::StartSync.  Destroying one waits for
// it.
class SyncUnderWay {
 public:
  virtual ~SyncUnderWay() = default;
  // Waits until every sync is done; returns the first failure (the syncs
  // after it are not made), *failed naming its path.
  virtual Status Wait(std::string* failed) = 0;
};

// DOS search attributes, as the program asks for them.
enum SearchAttr : int {
  kAttrArchive = 1,    // regular files
  kAttrDirectory = 2,  // directories
  kAttrHidden = 4,     // names beginning with "."
};

struct DirEntry {
  std::string name;  // as it is on disk
  bool is_directory = false;
  int64_t size = 0;        // of the file, or of a link's target
  bool is_link = false;    // the name is a symbolic link (followed for the rest
                           // by FindFiles; not by ListEntries)
  bool plain = false;      // ListEntries only: a regular file, not a link,
                           // with no other name (hard link)
};

// Owner, group and permission bits of a file, and what tells whether it
// was written or replaced since (inode, size, modification time).
struct FileInfo {
  uint32_t uid = 0;
  uint32_t gid = 0;
  uint32_t mode = 0;  // permission bits (07777)
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modified_ns = 0;
  bool SameContentAs(const FileInfo& o) const {
    return inode == o.inode && size == o.size && modified_ns == o.modified_ns;
  }
};

// An exclusive lock, held until the object is destroyed or the process
// ends (the kernel drops it then, so a killed run never leaves a lock
// behind).
class HeldLock {
 public:
  virtual ~HeldLock() = default;
};

struct LocalTime {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// What a finished child left behind.
struct ChildResult {
  DosError start_error = kDosOk;  // a DOS-style code when it could not start
  uint16_t exit_status = 0;  // exit code in the low byte; high byte 1 when
                             // ended by SIGINT, 2 by any other signal
};

class Console {
 public:
  virtual ~Console() = default;
  // Text attributes 3, 7, 11 and 113 (PC colours); shown as ANSI colours on
  // a terminal, ignored otherwise.
  virtual void SetAttribute(int attribute) = 0;
  virtual void Write(std::string_view text) = 0;      // standard output
  virtual void WriteLine(std::string_view text) = 0;  // text and line end
  virtual void WriteError(std::string_view text) = 0;  // standard error
  virtual void Clear() = 0;       // only on a terminal
  virtual bool KeyWaiting() = 0;  // never true when stdin is no terminal
  virtual bool ErrorIsTerminal() = 0;
  // The columns of the terminal standard output goes to (80 when the
  // terminal does not tell); 0 when standard output is not a terminal.
  virtual int ScreenWidth() = 0;
  // Keyboard polling mode for the walk (non-canonical input on a terminal);
  // restored on every exit path, signals included.
  virtual void BeginKeyPolling() = 0;
  virtual void EndKeyPolling() = 0;
  // Quiet: standard output (lines, attributes, clearing) is dropped, and
  // children the host starts get /dev/null as standard output; standard
  // error is kept, so errors still show.
  virtual void SetQuiet(bool quiet) = 0;
  virtual bool quiet() const = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  // Files.  Run as root, a file or directory that the program creates
  // (OpenFile kCreate/kCreateNew of a missing file, MakeDir) takes the
  // owner and group of the directory it is created in, so that the mail
  // user can go on using it.
  virtual Status OpenFile(const std::string& path, OpenMode mode,
                          std::unique_ptr<File>* file) = 0;
  virtual Status DeleteFile(const std::string& path) = 0;
  // Renames, replacing an existing target in one step (POSIX rename).  The
  // real host keeps the file replaced from being freed (its blocks and
  // inode given to new files) until a SyncFileSystem or StartSync of its
  // file system begun after the rename has succeeded, so that a crash
  // before the rename is on disk finds the original intact under its name.
  virtual Status RenameReplace(const std::string& from, const std::string& to) = 0;
  // Renames only when the target does not exist (DOS rename semantics):
  // kDosAccessDenied when it does, kDosNotSameDevice across file systems.
  virtual Status RenameNoReplace(const std::string& from, const std::string& to) = 0;
  virtual Status SyncDirectory(const std::string& dir) = 0;
  // Brings everything written so far on the file system that holds path
  // (file contents, names, directories) to stable storage in one step,
  // and reports a write-back failure there as kDosWriteFault.
  virtual Status SyncFileSystem(const std::string& path) = 0;
  // SyncFileSystem of every path, one after the other, started now and
  // finished by the returned sync's Wait(), so that the caller can go on
  // with other work meanwhile.  The real host syncs on a thread of its
  // own that does nothing else; this default syncs at once.
  virtual std::unique_ptr<SyncUnderWay> StartSync(std::vector<std::string> paths);
  virtual bool FileExists(const std::string& path) = 0;
  // Owner, group, mode and identity of a file or directory (symbolic links
  // followed).
  virtual Status GetFileInfo(const std::string& path, FileInfo* owner) = 0;
  // Gives path the owner, group and mode.  An owner or group the process
  // may not give (not root) is left as it is; the mode is always set.
  virtual Status SetOwner(const std::string& path, const FileInfo& owner) = 0;

  // Takes an exclusive lock without waiting: on the directory itself when
  // path names one (or ends in "/"), else on the file (created when
  // missing, never removed; one we may only read serves as well).
  // kDosLockViolation when another process (or another lock of this one)
  // holds it; kDosFileNotFound for a directory that does not exist.
  virtual Status TryLock(const std::string& path, std::unique_ptr<HeldLock>* lock) = 0;

  // Directories.
  virtual Status MakeDir(const std::string& path) = 0;
  virtual Status ChangeDir(const std::string& path) = 0;
  // The current directory, absolute, with a trailing "/".
  virtual std::string CurrentDir() = 0;
  // Makes a new private directory for scratch work below $TMPDIR (else
  // /tmp); *path receives it, absolute, with a trailing "/".
  virtual Status MakeTempDir(std::string* path) = 0;
  // Removes the entry at path whatever it is: a file, a link (never what
  // it points at), a device, a FIFO, or a directory with everything below
  // it.  A missing entry is no error.
  virtual Status RemoveTree(const std::string& path) = 0;
  // Entries of dir matching the DOS wildcard pattern (case-insensitive,
  // "*.*" matches every name), sorted by name, "." and ".." only with
  // kAttrDirectory.  Fails with kDosPathNotFound for a missing directory;
  // an empty result is ok().
  virtual Status FindFiles(const std::string& dir, const std::string& pattern,
                           int attributes, std::vector<DirEntry>* entries) = 0;
  // The names FindFiles(dir, pattern, kAttrArchive) gives, for a caller
  // that asks the same of one directory again and again: the real host
  // answers from its last listing while the kernel reports no entry
  // matching pattern created, deleted or renamed in dir since, and reads
  // the directory again otherwise (platform/watched_listings.h); a
  // directory with a symbolic link among the matching names (dangling
  // ones too) is read every time.
  virtual Status FindFileNames(const std::string& dir, const std::string& pattern,
                               std::vector<std::string>* names);
  // Every entry of dir, hidden ones too (not "." and ".."), sorted by name,
  // as it is: a symbolic link is not followed (is_link; its own size), so
  // `plain` tells a plain file from anything else.
  virtual Status ListEntries(const std::string& dir, std::vector<DirEntry>* entries) = 0;
  // Resolves path: *real receives it absolute with every symbolic link
  // resolved (realpath), *is_link whether its last component is itself a
  // symbolic link.  A dangling link gives is_link and kDosFileNotFound.
  virtual Status ResolvePath(const std::string& path, std::string* real, bool* is_link) = 0;
  // True when both paths lie on the same file system.
  virtual bool SameFileSystem(const std::string& a, const std::string& b) = 0;
  // True when OpenFile(kReadOnly) and the File it gives may be used on a
  // helper thread while this thread goes on using the host: the calls
  // share no state.  Fakes that count or script calls say no.
  virtual bool ReadsOnHelperThreads() const { return false; }
  virtual Status FreeSpace(const std::string& path, int64_t* bytes) = 0;
  virtual bool IsFloppyDrive(const std::string& path) = 0;

  // The directory of the running executable, with a trailing "/".
  virtual std::string ProgramDir() = 0;

  // Clock and environment.
  virtual LocalTime Now() = 0;
  // The time now as FileInfo::modified_ns gives a file's: nanoseconds
  // since 1970-01-01 00:00 UTC.
  virtual int64_t WallClockNs() = 0;
  virtual bool GetEnv(const std::string& name, std::string* value) = 0;

  // Runs program with args (argv[1..]) and waits; standard input and output
  // are inherited, the console is back in normal mode while it runs.  The
  // child runs in a process group of its own, so the terminal's Ctrl-C
  // reaches this program only; reading the terminal fails for it instead
  // of stopping it.
  virtual ChildResult RunProcess(const std::string& program,
                                 const std::vector<std::string>& args) = 0;

  // Console, speaker, Ctrl-C.
  virtual Console& console() = 0;
  virtual void Tone(int hertz, int milliseconds) = 0;  // sounds, then returns
  virtual void Silence() = 0;
  virtual void Delay(int milliseconds) = 0;
  virtual void SetBreakChecking(bool on) = 0;  // off = SIGINT blocked

  // From this call on SIGINT, SIGTERM and SIGHUP (those not ignored when
  // the program started, as under nohup) no longer end the program: the
  // first one is remembered for StopSignal(), and a further one while a
  // child runs is passed on to the child's process group as SIGTERM.
  virtual void CatchStopSignals() = 0;
  // The first stop signal caught, or 0.
  virtual int StopSignal() = 0;

  // Registers a hook that Exit() runs (last registered first), also on
  // the fatal stops.
  virtual void AtExit(std::function<void()> hook) = 0;
  // Ends the process with the status; runs the registered exit hooks.
  [[noreturn]] virtual void Exit(int status) = 0;
};

// The one fatal stop for file steps: writes "Runtime error N at WHERE." to
// the console and ends the program with N as exit status.
[[noreturn]] void RuntimeError(Host& host, int code, std::string_view where);

// Ends the program with a clear message when a block cannot be allocated.
[[noreturn]] void OutOfMemory(Host& host, std::string_view what);

// The real host for this machine.  One instance per process.
Host& RealHost();

}  // namespace js
