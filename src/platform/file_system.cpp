// What every file system shares: the syncs of StartSync made at once; and
// the wrapper's forwarding.
#include "platform/file_system.h"

#include <utility>

namespace js {

namespace {

// The result of a sync that is already over: Wait() does not block and gives the same answer
// however often it is called.
class SyncDone : public SyncUnderWay {
 public:
  SyncDone(Status status, std::string failed)
      : status_(std::move(status)), failed_(std::move(failed)) {}
  Status Wait(std::string* failed) override {
    *failed = failed_;
    return status_;
  }

 private:
  Status status_;
  std::string failed_;
};

}  // namespace

// Works through the paths in order and stops at the first failure: with a, b and c, when b fails,
// c is not synced and Wait() names b. The failure shows only in Wait(), so a caller that skips it
// misses the error.
std::unique_ptr<SyncUnderWay> FileSystem::StartSync(std::vector<std::string> paths) {
  for (const std::string& path : paths) {
    Status status = SyncFileSystem(path);
    if (!status.ok()) return std::make_unique<SyncDone>(status, path);
  }
  // An empty list ends here too, as a success with no failed path.
  return std::make_unique<SyncDone>(Status::Ok(), "");
}

// This and the calls below hand arguments and results through unchanged, so error codes and output
// values are the target's own.
Status FileSystemWrapper::OpenFile(const std::string& path, OpenMode mode,
                                   std::unique_ptr<File>* file) {
  return target_.OpenFile(path, mode, file);
}

Status FileSystemWrapper::DeleteFile(const std::string& path) {
  return target_.DeleteFile(path);
}

Status FileSystemWrapper::RenameReplace(const std::string& from, const std::string& to) {
  return target_.RenameReplace(from, to);
}

Status FileSystemWrapper::RenameNoReplace(const std::string& from, const std::string& to) {
  return target_.RenameNoReplace(from, to);
}

Status FileSystemWrapper::SyncDirectory(const std::string& dir) {
  return target_.SyncDirectory(dir);
}

Status FileSystemWrapper::SyncFileSystem(const std::string& path) {
  return target_.SyncFileSystem(path);
}

bool FileSystemWrapper::FileExists(const std::string& path) {
  return target_.FileExists(path);
}

Status FileSystemWrapper::GetFileInfo(const std::string& path, FileInfo* owner) {
  return target_.GetFileInfo(path, owner);
}

Status FileSystemWrapper::SetOwner(const std::string& path, const FileInfo& owner) {
  return target_.SetOwner(path, owner);
}

Status FileSystemWrapper::TryLock(const std::string& path, std::unique_ptr<HeldLock>* lock) {
  return target_.TryLock(path, lock);
}

bool FileSystemWrapper::SameFileSystem(const std::string& a, const std::string& b) {
  return target_.SameFileSystem(a, b);
}

Status FileSystemWrapper::FreeSpace(const std::string& path, int64_t* bytes) {
  return target_.FreeSpace(path, bytes);
}

bool FileSystemWrapper::IsFloppyDrive(const std::string& path) {
  return target_.IsFloppyDrive(path);
}

// Appends to *bytes without clearing it, so earlier contents stay in front. When a read fails,
// what was read before it stays in *bytes as well; the contents are whole only with an ok status.
Status ReadWholeFile(FileSystem& files, const std::string& path, std::string* bytes) {
  std::unique_ptr<File> file;
  Status status = files.OpenFile(path, OpenMode::kReadOnly, &file);
  if (!status.ok()) return status;
  char buffer[65536];
  for (;;) {
    size_t got = 0;
    status = file->Read(buffer, sizeof buffer, &got);
    if (!status.ok()) return status;
    // Only a read of no bytes marks the end; a short one does not. A file of 150000 bytes may come
    // as 65536, 65536 and 18928, then 0.
    if (got == 0) return Status::Ok();
    bytes->append(buffer, got);
  }
}

}  // namespace js
