#include "platform/swap_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errno_map.h"
#include "platform/posix_file.h"

namespace js {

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
  *file = FileOverDescriptor(fd, path);
  return Status::Ok();
}

}  // namespace js
