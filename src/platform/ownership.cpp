/*
 * Works out the parent from the path's text alone, then stats it for the owner and group to copy.
 */
#include "platform/ownership.h"

#include <sys/stat.h>
#include <unistd.h>

namespace js {

std::string ParentDirectory(const std::string& path) {
  size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return "/";
  // Starting at the last character that is no slash skips trailing ones: "/a/b//" has end 3, slash
  // 2, giving "/a".
  size_t slash = path.rfind('/', end);
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void TakeDirectoryOwner(const std::string& path, int fd) {
  if (::geteuid() != 0) return;
  struct stat st;
  if (::stat(ParentDirectory(path).c_str(), &st) != 0) return;
  int ignored = fd >= 0 ? ::fchown(fd, st.st_uid, st.st_gid)
                        : ::chown(path.c_str(), st.st_uid, st.st_gid);
  (void)ignored;
}

}  // namespace js
