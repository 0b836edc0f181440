// JUNKSIFT's command line: Linux-style options before the mask, then the
// mask and the optional DOS-style switch "/INBOUND".
//
//   junksift [--home DIR] [--config FILE] [--quiet] [--dry-run] MASK [/INBOUND]
//   junksift [--home DIR] [--config FILE] --check
//   junksift [--home DIR] [--config FILE] [-v] --explain FILE...
//   junksift [--home DIR] --stats [--days N]
//   junksift --help | --version
//
// Pure text work: what the words ask for, or the lines that say why they
// cannot be taken.
#pragma once

#include <string>
#include <vector>

#include "run/run_outcome.h"

namespace js {

// Exit statuses: run/run_outcome.h (kExitUsage for an unknown option or
// bad parameters; kExitConfiguration for a configuration that is missing,
// unreadable, or where --check found lines not taken).

struct CommandLine {
  bool help = false;
  bool version = false;
  bool check = false;
  bool explain = false;  // the parameters are packets and bundles to explain
  bool verbose = false;  // -v: with --explain, every rule that matched
  bool dry_run = false;
  bool quiet = false;
  bool stats = false;
  int stats_days = 7;  // --days
  std::string home;    // --home as given, or empty
  std::string config;  // --config as given, or empty
  // The parameters after the options: the mask and the switch.  Empty
  // when none were given.
  std::vector<std::string> params;
};

// Reads args (argv[1..]).  False, with *error_lines to show and the
// usage exit status, for an unknown option or parameters that cannot be
// meant: an option after the mask, a mask the shell already expanded, a
// second parameter that is no /INBOUND switch.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* command_line,
                      std::vector<std::string>* error_lines);

// The text of --help and --version.
std::vector<std::string> HelpLines();
std::string VersionLine();

}  // namespace js
