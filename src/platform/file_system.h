// Files as the program asks for them: open, remove, rename, sync, lock,
// and what a file or its file system is.  Paths are native host paths with
// "/"; file contents are bytes, never decoded.
//
// FileSystemWrapper passes every call to another FileSystem, so that a
// decorator overrides only the calls it changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/status.h"

namespace js {

// Files the program creates are always new files, made exclusively and
// never through a symbolic link: nothing placed under a name beforehand (a
// link from a bundle, say) can make the program write into another file.
//
// kReadWrite and kReadOnly open regular files only: anything else under the
// name (a FIFO, a device, a directory, put there by whoever can write the
// mail directories) fails at once with kDosAccessDenied, "not a regular
// file", instead of blocking the open or the reads that follow.  kReadAny is
// for the one file that may be a pipe, the configuration (--config <(...)).
enum class OpenMode {
  kReadWrite,  // existing regular file, read and write access asked (a file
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

// File-system syncs started by FileSystem::StartSync.  Destroying one
// waits for it.
class SyncUnderWay {
 public:
  virtual ~SyncUnderWay() = default;
  // Waits until every sync is done; returns the first failure (the syncs
  // after it are not made), *failed naming its path.
  virtual Status Wait(std::string* failed) = 0;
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

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Run as root, a file that the program creates (kCreate/kCreateNew of a
  // missing file) takes the owner and group of the directory it is created
  // in, so that the mail user can go on using it.
  virtual Status OpenFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) = 0;
  virtual Status DeleteFile(const std::string& path) = 0;
  // Renames, replacing an existing target in one step (POSIX rename).  A
  // crash before a SyncFileSystem or StartSync of the file system, begun
  // after the rename, has succeeded finds under the target's name either
  // the file renamed or the one it replaced, intact: the replaced file's
  // blocks are not given to new files before then.
  virtual Status RenameReplace(const std::string& from, const std::string& to) = 0;
  // Renames only when the target does not exist (DOS rename semantics):
  // kDosAccessDenied when it does, kDosNotSameDevice across file systems.
  virtual Status RenameNoReplace(const std::string& from, const std::string& to) = 0;

  // Makes the names in dir durable.
  virtual Status SyncDirectory(const std::string& dir) = 0;
  // Brings everything written so far on the file system that holds path
  // (file contents, names, directories) to stable storage in one step,
  // and reports a write-back failure there as kDosWriteFault.
  virtual Status SyncFileSystem(const std::string& path) = 0;
  // SyncFileSystem of every path, one after the other, begun now and
  // finished by the returned sync's Wait(); the caller may go on with
  // other work meanwhile, the syncs may or may not run during it.  The
  // default makes them at once through this object's SyncFileSystem.
  virtual std::unique_ptr<SyncUnderWay> StartSync(std::vector<std::string> paths);

  // True when the name leads to anything: a file, a directory or another
  // entry (a symbolic link is followed, so a dangling one is false).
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

  // True when OpenFile(kReadOnly) and the File it gives may be used on a
  // helper thread while this thread goes on using the host: the calls
  // share no state.  The default says no, as fakes that count or script
  // calls must.
  virtual bool ReadsOnHelperThreads() const { return false; }

  // True when both paths (or, for a missing one, its directory) lie on
  // the same file system.
  virtual bool SameFileSystem(const std::string& a, const std::string& b) = 0;
  // The bytes free for this process on the file system that holds path.
  virtual Status FreeSpace(const std::string& path, int64_t* bytes) = 0;
  virtual bool IsFloppyDrive(const std::string& path) = 0;
};

// A FileSystem that passes every call to its target.
//
// StartSync and ReadsOnHelperThreads are the exception: they keep
// FileSystem's defaults, so a decorator's own SyncFileSystem serves every
// sync (none goes past it on a thread of the target) and reads stay on the
// caller's thread.  A decorator that changes neither may override them to
// pass them on.
class FileSystemWrapper : public virtual FileSystem {
 public:
  explicit FileSystemWrapper(FileSystem& target) : target_(target) {}

  FileSystem& target() const { return target_; }

  Status OpenFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  Status DeleteFile(const std::string& path) override;
  Status RenameReplace(const std::string& from, const std::string& to) override;
  Status RenameNoReplace(const std::string& from, const std::string& to) override;
  Status SyncDirectory(const std::string& dir) override;
  Status SyncFileSystem(const std::string& path) override;
  bool FileExists(const std::string& path) override;
  Status GetFileInfo(const std::string& path, FileInfo* owner) override;
  Status SetOwner(const std::string& path, const FileInfo& owner) override;
  Status TryLock(const std::string& path, std::unique_ptr<HeldLock>* lock) override;
  bool SameFileSystem(const std::string& a, const std::string& b) override;
  Status FreeSpace(const std::string& path, int64_t* bytes) override;
  bool IsFloppyDrive(const std::string& path) override;

 private:
  FileSystem& target_;
};

// Appends the whole of the regular file at path to *bytes (opened
// kReadOnly).  On failure the status of the open or of the read that
// failed; *bytes then holds what was read before it.
Status ReadWholeFile(FileSystem& files, const std::string& path, std::string* bytes);

}  // namespace js
