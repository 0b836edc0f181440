/*
 * Turns errno values into DOS codes, and through ErrnoStatus into a failed Status that carries the
 * code, a full message and the bare reason.
 */
#include "platform/errno_map.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace js {

DosError DosCodeFromErrno(int err, DosError fallback) {
  switch (err) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
    case ENOTEMPTY:
      return kDosAccessDenied;
    // E2BIG (arguments too long for exec) and EAGAIN (fork at a process limit) count as lack of
    // resources too.
    case ENOMEM:
    case E2BIG:
    case EAGAIN:
      return kDosNotEnoughMemory;
    case EXDEV:
      return kDosNotSameDevice;
    case EEXIST:
      return kDosFileExists;
    case ENOEXEC:
      return kDosInvalidFormat;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDosWriteFault;
    default:
      return fallback;
  }
}

// ENOENT with what "open" and path "/a" gives "open: /a: No such file or directory"; an empty path
// drops its part and colon.
Status ErrnoStatus(int err, DosError fallback, std::string_view what, std::string_view path) {
  std::string message(what);
  if (!path.empty()) {
    message += ": ";
    message += path;
  }
  message += ": ";
  // Copied at once, because a later strerror call may overwrite the text.
  std::string reason = std::strerror(err);
  message += reason;
  return Status::Error(DosCodeFromErrno(err, fallback), std::move(message), std::move(reason));
}

}  // namespace js
