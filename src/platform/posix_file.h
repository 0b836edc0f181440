// Files on the host: File over a POSIX descriptor.
#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"

namespace js {

// Opens path in the given mode (see OpenMode).  Every mode but kReadOnly and kReadAny
// asks for read and write access, so a file the program may not write
// cannot be opened (kDosAccessDenied).  A file created by root takes the
// owner of its directory (platform/ownership.h).  Descriptors are close-on-exec: children never
// inherit them.  On failure *file is left empty.
Status OpenPosixFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file);

// A File over an open descriptor, which it owns and closes; path names it
// in error messages.
std::unique_ptr<File> FileOverDescriptor(int fd, std::string path);

}  // namespace js
