// KILLCONV: turns the kill entries of another program's option file
// "QWIRN.OT" into KILLTEXT configuration lines in "JUNKSIFT.INC", both in
// the current directory, for the operator to copy into JUNKSIFT.CFG.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace js {

inline constexpr std::string_view kKillConvBanner = "Converting QWIRN.OT - JUNKSIFT.INC";
inline constexpr std::string_view kKillTextPrefix = "KillText    N  ";

// One input line (at most 255 characters, without its line end).  A line
// is a kill entry when its upper-cased copy contains "/XXX"; the entry's
// text is what stands between its first two double quotes (everything
// after a lone quote; the whole line without one), in the case written.
// True with *output = the prefix, the text, cut to 255 characters (no
// line end); false for a line that is no kill entry.
bool ConvertKillLine(std::string_view line, std::string* output);

// Converts "QWIRN.OT" into "JUNKSIFT.INC" in the current directory.  No
// error is ever shown.  When QWIRN.OT cannot be opened, an existing
// JUNKSIFT.INC is left as it was; when JUNKSIFT.INC cannot be created
// nothing is converted; a read or write error ends the conversion at that
// line and keeps the lines already written.  Output lines end in CR LF.
void ConvertKillList(Host& host);

// The program with its parameters (argv[1..]):
//   killconv [--home DIR]   converts in DIR (default: the current directory)
//   killconv --help | --version
// The banner on standard output, then the conversion; exit status 0.  An
// unknown option or parameter, or a DIR that cannot be entered, gives a
// line on standard error and exit status 1, and nothing is converted.
int RunKillConv(Host& host, const std::vector<std::string>& args);

}  // namespace js
