// The one place where errno becomes a DOS-style error code.  Only the
// host layer includes this header.
#pragma once

#include <string_view>

#include "platform/status.h"

namespace js {

// Maps errno to the DOS code the operator knows: 2 file not found, 3 path
// not found, 4 too many open files, 5 access denied, 8 not enough memory,
// 17 not same device, 80 file exists, 101 disk full.  Anything without a
// DOS counterpart (EIO among them) gives `fallback`, which callers choose
// by the direction of the transfer (100 for reads, 101 for writes).
DosError DosCodeFromErrno(int err, DosError fallback);

// A failed Status with the mapped code and "what: path: strerror" as its
// message.
Status ErrnoStatus(int err, DosError fallback, std::string_view what, std::string_view path);

}  // namespace js
