// The host call that makes the swap-exec engine's swap file: a file that
// holds a copy of the program's memory while a child runs, so nobody but
// this program may read it.
#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"

namespace js {

// Creates path afresh for reading and writing: any directory entry of that
// name that is not a directory is removed first (a stale swap file of an
// earlier run, or a link planted in its place), then the file is created
// exclusively with mode 0600 (exactly, whatever the umask), never
// following a link, close-on-exec so children never inherit it.  On
// failure *file is left empty and the Status carries the DOS-style code.
Status CreateSwapFile(const std::string& path, std::unique_ptr<File>* file);

}  // namespace js
