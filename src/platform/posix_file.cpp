#include "platform/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errno_map.h"
#include "platform/ownership.h"

namespace js {
namespace {

class PosixFile : public File {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  // Fills buf unless the end of the file comes first.
  Status Read(void* buf, size_t n, size_t* got) override {
    *got = 0;
    if (fd_ < 0) return Closed(kDosReadFault);
    auto* out = static_cast<char*>(buf);
    while (*got < n) {
      ssize_t r = ::read(fd_, out + *got, n - *got);
      if (r < 0) {
        if (errno == EINTR) continue;
        return ErrnoStatus(errno, kDosReadFault, "read", path_);
      }
      if (r == 0) break;
      *got += static_cast<size_t>(r);
    }
    return Status::Ok();
  }

  Status Write(const void* data, size_t n) override {
    if (fd_ < 0) return Closed(kDosWriteFault);
    const auto* in = static_cast<const char*>(data);
    size_t done = 0;
    while (done < n) {
      ssize_t w = ::write(fd_, in + done, n - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        return ErrnoStatus(errno, kDosWriteFault, "write", path_);
      }
      if (w == 0) return ErrnoStatus(ENOSPC, kDosWriteFault, "write", path_);
      done += static_cast<size_t>(w);
    }
    return Status::Ok();
  }

  Status Seek(int64_t offset) override {
    if (fd_ < 0) return Closed(kDosReadFault);
    if (offset < 0) return Status::Error(kDosReadFault, "seek before the start of " + path_);
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
      return ErrnoStatus(errno, kDosReadFault, "seek", path_);
    }
    return Status::Ok();
  }

  Status Size(int64_t* size) override {
    *size = 0;
    if (fd_ < 0) return Closed(kDosReadFault);
    struct stat st;
    if (::fstat(fd_, &st) != 0) return ErrnoStatus(errno, kDosReadFault, "stat", path_);
    *size = static_cast<int64_t>(st.st_size);
    return Status::Ok();
  }

  Status Sync() override {
    if (fd_ < 0) return Closed(kDosWriteFault);
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
      // EINVAL/EROFS: the file lives where there is nothing to flush.
      return ErrnoStatus(errno, kDosWriteFault, "sync", path_);
    }
    return Status::Ok();
  }

  void StartWriteback() override {
    if (fd_ >= 0) (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
  }

  // A failing close can report a lost write (network file systems), so it
  // counts as a write fault.  The descriptor is gone either way.
  Status Close() override {
    if (fd_ < 0) return Status::Ok();
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
      return ErrnoStatus(errno, kDosWriteFault, "close", path_);
    }
    return Status::Ok();
  }

 private:
  Status Closed(DosError code) const { return Status::Error(code, path_ + ": file is closed"); }

  int fd_;
  std::string path_;
};

bool ParentIsDirectory(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return true;  // the current directory
  std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  struct stat st;
  return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::unique_ptr<File> FileOverDescriptor(int fd, std::string path) {
  return std::make_unique<PosixFile>(fd, std::move(path));
}

Status OpenPosixFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  file->reset();
  int flags = O_RDWR | O_CLOEXEC;
  switch (mode) {
    case OpenMode::kReadWrite:
      break;
    case OpenMode::kReadOnly:
    case OpenMode::kReadAny:
      flags = O_RDONLY | O_CLOEXEC;
      break;
    case OpenMode::kCreate:  // see below: the old entry is removed first
    case OpenMode::kCreateNew:
      flags |= O_CREAT | O_EXCL | O_NOFOLLOW;
      break;
    case OpenMode::kAppend:
      flags |= O_APPEND;
      break;
  }
  // kCreate replaces whatever holds the name: a link is removed, never
  // written through, and a file with another name (a hard link) keeps its
  // content.  A plain file's owner and mode carry over to its successor
  // (not another file's, reached through a second name).
  struct stat before;
  const bool replaced_file = mode == OpenMode::kCreate && ::lstat(path.c_str(), &before) == 0 &&
                             S_ISREG(before.st_mode) && before.st_nlink == 1;
  if (mode == OpenMode::kCreate) (void)::unlink(path.c_str());
  // Opened without waiting for a FIFO's writer; checked before a read.
  const bool regular_only = mode == OpenMode::kReadWrite || mode == OpenMode::kReadOnly;
  if (regular_only) flags |= O_NONBLOCK;
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int err = errno;
    Status failed = ErrnoStatus(err, err == EIO ? kDosReadFault : kDosAccessDenied, "open", path);
    // As on DOS, a missing directory is "path not found", not "file not
    // found".
    if (err == ENOENT && !ParentIsDirectory(path)) {
      return Status::Error(kDosPathNotFound, failed.message());
    }
    // kCreate: the name is held by something that could not be removed.
    if (err == EEXIST && mode == OpenMode::kCreate) {
      return Status::Error(kDosAccessDenied, failed.message());
    }
    return failed;
  }
  if (regular_only) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return Status::Error(kDosAccessDenied, "open " + path + ": not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  if (replaced_file) {
    int ignored = ::fchown(fd, before.st_uid, before.st_gid);
    ignored = ::fchmod(fd, before.st_mode & 0777);
    (void)ignored;
  } else if ((flags & O_CREAT) != 0) {
    TakeDirectoryOwner(path, fd);
  }
  *file = std::make_unique<PosixFile>(fd, path);
  return Status::Ok();
}

}  // namespace js
