// A mail file the walk found, ready to be changed: a symbolic link is
// followed into the mail directory tree only (run/mail_files.h).
#pragma once

#include <string>

#include "platform/host.h"
#include "run/mail_files.h"
#include "run/run_record.h"

namespace js {

// mask_dir: the mail directory the walk lists (trailing "/").
// path: the file as the walk found it (absolute).  True with *file the
// file to read and change: path itself, or the target of a link into the
// tree (a line "* Symbolic link: PATH -> TARGET" says so).  False when it
// is to be left alone: a link out of the tree gives one "! " line (status
// 4); a dangling link, whose mail went with its target, none.
bool FollowMailLink(Host& host, MailFiles& mail_files, RunRecord& record,
                    const std::string& mask_dir, const std::string& path, std::string* file);

}  // namespace js
