#include "platform/swap_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errno_map.h"

namespace js {
namespace {

// File over the swap file's descriptor.  Reads fill the buffer unless the
// end of the file comes first; writes write everything or fail.
class SwapFile : public File {
 public:
  SwapFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~SwapFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  SwapFile(const SwapFile&) = delete;
  SwapFile& operator=(const SwapFile&) = delete;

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
    if (offset < 0 || ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
      return ErrnoStatus(offset < 0 ? EINVAL : errno, kDosReadFault, "seek", path_);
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
      return ErrnoStatus(errno, kDosWriteFault, "sync", path_);
    }
    return Status::Ok();
  }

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
  Status Closed(int code) const { return Status::Error(code, path_ + ": file is closed"); }

  int fd_;
  std::string path_;
};

}  // namespace

Status CreateSwapFile(const std::string& path, std::unique_ptr<File>* file) {
  file->reset();
  // A directory of that name stays (unlink refuses it) and the exclusive
  // create below then reports the name as taken.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT && errno != EISDIR && errno != EPERM) {
    return ErrnoStatus(errno, kDosAccessDenied, "remove", path);
  }
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return ErrnoStatus(errno, kDosAccessDenied, "create", path);
  if (::fchmod(fd, 0600) != 0) {
    int err = errno;
    ::close(fd);
    ::unlink(path.c_str());
    return ErrnoStatus(err, kDosAccessDenied, "chmod", path);
  }
  *file = std::make_unique<SwapFile>(fd, path);
  return Status::Ok();
}

}  // namespace js
