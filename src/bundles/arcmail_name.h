// The ARCmail bundle name test: a base name of exactly eight characters
// and an extension that begins with the first two letters of an English
// weekday (MO TU WE TH FR SA SU), in either case; the third character of
// the extension is free and may be absent.  Pure; no file access.
#pragma once

#include <string_view>

namespace js {

// name: the file name as found on disk (no directory part).  True when the
// first occurrence of one of the marks ".MO" ".TU" ".WE" ".TH" ".FR" ".SA"
// ".SU" (compared without regard to case) begins at character 9 (1-based).
bool IsArcmailName(std::string_view name);

}  // namespace js
