// Owners of what the program creates, when it runs as root: a new file or
// directory takes the owner and group of the directory that holds it, so
// that the mail user (who owns the program's and the mail's directories)
// can go on using it.  Not root: nothing changes.  Only the host layer
// includes this header.
#pragma once

#include <string>

namespace js {

// The directory holding path ("." for a bare name, "/" for the root).
std::string ParentDirectory(const std::string& path);

// For a file or directory just created at path (fd: its open descriptor,
// or -1 to go by the path).  Failures are ignored: the file stays as it
// was made.
void TakeDirectoryOwner(const std::string& path, int fd);

}  // namespace js
