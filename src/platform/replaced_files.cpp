#include "platform/replaced_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace js {

ReplacedFiles::~ReplacedFiles() {
  for (const Held& h : held_) closer_.Close(h.fd);
}

int ReplacedFiles::Reference(const std::string& path) {
  // O_PATH: no access to the content is needed, only the reference.
  const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) return fd;
  return errno == ENOENT || errno == ENOTDIR ? kNothing : kCannot;
}

void ReplacedFiles::Keep(int reference) {
  if (reference < 0) return;
  struct stat st;
  if (::fstat(reference, &st) != 0) st.st_dev = 0;  // then no sync releases it before the end
  held_.push_back(Held{reference, st.st_dev, next_++});
}

void ReplacedFiles::Drop(int reference) {
  if (reference >= 0) ::close(reference);
}

void ReplacedFiles::Release(dev_t dev, uint64_t mark) {
  size_t kept = 0;
  for (const Held& h : held_) {
    if (h.dev == dev && h.number < mark) {
      closer_.Close(h.fd);
    } else {
      held_[kept++] = h;
    }
  }
  held_.resize(kept);
}

}  // namespace js
