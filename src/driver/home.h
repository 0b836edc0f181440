// The home directory of a run: where JUNKSIFT.CFG, the spam archive
// SPAMMED, the work directory TMP, the log and REPORT.TXT live.  It is, in
// this order: --home DIR; the environment variable JUNKSIFT_HOME; the
// program's own directory when it holds a JUNKSIFT.CFG; the installed
// default.  Relative names (--home, JUNKSIFT_HOME, --config) are taken
// from the directory the program was started in.  Pure text work.
#pragma once

#include <string>
#include <vector>

namespace js {

struct HomeInputs {
  std::string start_dir;    // absolute: where the program was started
  std::string option;       // --home, or empty
  std::string env;          // JUNKSIFT_HOME, or empty when unset
  std::string program_dir;  // absolute, the running program's directory
  bool program_dir_has_config = false;
  std::string installed_default;
};

struct Home {
  std::string dir;     // absolute, ends in "/"
  std::string source;  // "--home", "JUNKSIFT_HOME", "program directory", "installed default"
  // For the installed default: the JUNKSIFT.CFG looked for beside the
  // program and not found; empty for the other homes.
  std::string program_config;
};

Home ChooseHome(const HomeInputs& in);

// The lines that say the home directory cannot be entered.  For the
// installed default they name the JUNKSIFT.CFG missing beside the
// program too: with either of them the run would have found a home.
std::vector<std::string> CannotEnterHomeLines(const Home& home);

// The configuration file: --config (taken from start_dir when relative),
// else JUNKSIFT.CFG in the home directory.
std::string ConfigFilePath(const std::string& start_dir, const std::string& option,
                           const Home& home);

}  // namespace js
