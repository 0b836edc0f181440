// Reading JUNKSIFT.CFG.  The line parser is pure (ApplyConfigurationLine),
// so every keyword, scope word, cut and drop tests in memory; the file
// reader feeds it line by line and numbers the lines.  A line it cannot
// use is dropped and never stops the run; every line not taken as written
// (dropped, cut, or read otherwise than it looks) comes back with its
// reason, for `junksift --check` and the run's warning line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "platform/host.h"

namespace js {

// True when a command-line parameter is the inbound switch: it contains
// "/INBOUND" in any case, and that is its only "/" (so a path such as
// /var/spool/ftn/inbound/a.pkt, which the shell made from an unquoted
// mask, is a name, not the switch).
bool IsInboundSwitch(std::string_view parameter);

// Prepares a configuration for reading: sets inbound_mode from the second
// command-line parameter (args[0] is the mask; see IsInboundSwitch), and
// empties the command tables, rule tables and own address; the
// other settings keep their defaults.
void BeginConfiguration(const std::vector<std::string>& args, Configuration* config);

// Why a line was not taken as written, one text per reason.
using ConfigProblems = std::vector<std::string>;

struct ConfigProblem {
  int line = 0;  // 1-based line number in the file
  std::string why;
};

// Applies one raw line of the file (without its line end; longer than 255
// characters is cut).  current_dir is the absolute directory that relative
// paths (NETMAIL, INBOUND, LOGFILE) are taken against; line_number (1 for
// the first line) goes into the rules the line makes.  Returns the
// reasons the line was not taken as written; none when it was.  A rule
// text too long for its record is counted as it will be read: in bytes,
// or, once CHARSET or CONFIGCHARSET has been met, in characters of the
// file's set.
ConfigProblems ApplyConfigurationLine(std::string_view raw_line, std::string_view current_dir,
                                      Configuration* config, int line_number = 0);

enum class ConfigResult { kRead, kMissing, kUnreadable };

// Reads the configuration file at path (normally JUNKSIFT.CFG in the home
// directory, which is current) through the host, opened for reading only
// (a configuration the mail user may read but not write, or one on a
// read-only file system, is fine); relative paths in it are taken against
// host.CurrentDir().  Lines end in CR LF, a bare LF or a bare CR; a Ctrl-Z
// ends the file; a UTF-8 byte order mark in front of the first line is
// skipped.  CHARSET and CONFIGCHARSET count from the first line, wherever
// they stand.  kMissing when there is no such file (the caller then
// says where the configuration was looked for); kUnreadable when it exists
// but cannot be opened or read (*failure says why; the caller writes
// UnreadableConfigLine).  Either way the settings are incomplete and the
// run ends with exit status 2.  Each line's problems go to *problems (when
// given), in line order.
ConfigResult ReadConfiguration(Host& host, const std::string& path,
                               const std::vector<std::string>& args, Configuration* config,
                               std::vector<ConfigProblem>* problems = nullptr,
                               Status* failure = nullptr);

// The number of distinct lines among problems.
int LinesNotTaken(const std::vector<ConfigProblem>& problems);

// "! Cannot read PATH: <reason>".
inline std::string UnreadableConfigLine(const std::string& path, const Status& failure) {
  return "! Cannot read " + path + ": " + ReasonText(failure);
}

}  // namespace js
