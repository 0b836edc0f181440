// A mail file the walk found, ready to be changed: a symbolic link is
// followed into the mail directory tree only (run/mail_files.h).
#pragma once

#include <string>

#include "run/run_context.h"

namespace js {

// path: the file as the walk found it (absolute).  True with *file the
// file to read and change: path itself, or the target of a link into the
// tree (a line "* Symbolic link: PATH -> TARGET" says so).  False when it
// is to be left alone: a link out of the tree gives one "! " line (status
// 4); a dangling link, whose mail went with its target, none.
bool FollowMailLink(RunContext& ctx, const std::string& path, std::string* file);

}  // namespace js
