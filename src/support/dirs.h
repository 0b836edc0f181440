// Directory and file helpers: each returns a success flag and never stops
// the program or writes anything.
#pragma once

#include <string>

#include "platform/host.h"

namespace js {

// Expands %NAME% references, removes a trailing "/" (a lone "/" becomes
// empty: nothing to do, success) and changes the current directory.
bool ChangeDir(Host& host, const std::string& path);
// Removes blanks, then creates every level of the path; true when the
// deepest level was created by this call (false when it already existed).
bool MakeDirPath(Host& host, const std::string& path);
bool DeleteFile(Host& host, const std::string& path);

}  // namespace js
