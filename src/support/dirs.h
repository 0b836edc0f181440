// Directory and file helpers: each returns a success flag and never stops
// the program or writes anything.  All file system work goes through the
// Host.  Paths are host paths and are never cut: a cut path would name a
// different directory or file.
#pragma once

#include <string>

#include "platform/host.h"

namespace js {

// Expands %NAME% references (through host.GetEnv), removes one trailing
// "/" and changes the current directory.  The root "/" keeps its slash
// and is changed to like any other directory; an empty path is nothing to
// do and reports success.
bool ChangeDir(Host& host, const std::string& path);
// Removes blanks, then tries to create every level of the path in turn,
// shallowest first (failures of the upper levels, such as "already
// exists", are ignored); true exactly when the deepest level was created
// by this call, so false when it already existed.  A path naming nothing
// to create ("", "/") gives false without any attempt.
bool MakeDirPath(Host& host, const std::string& path);
// Deletes one file (no wildcards); true when it was deleted.
bool DeleteFile(Host& host, const std::string& path);

}  // namespace js
