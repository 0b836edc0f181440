// Black-box runs of the real binaries: a temporary program directory with
// a copy of junksift (the program finds JUNKSIFT.CFG beside itself), a run
// with arguments and no terminal, and the output and files it leaves.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace js::testing {

struct RunOutput {
  int exit_code = -1;
  std::string out;  // standard output and standard error together
};

// Quotes a text for /bin/sh.
inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

// Runs a shell command line, collecting its output (stdin from /dev/null).
inline RunOutput RunCommand(const std::string& command) {
  RunOutput result;
  std::string full = "( " + command + " ) </dev/null 2>&1";
  FILE* pipe = ::popen(full.c_str(), "r");
  if (!pipe) return result;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) result.out.append(buf, n);
  int status = ::pclose(pipe);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// A program directory: <tmp>/prog with a copy of the binary, and room for
// mail trees beside it (<tmp>/mail ...).
class ProgramDir {
 public:
  explicit ProgramDir(const std::string& binary = JUNKSIFT_BIN) {
    dir_.MakeDir("prog");
    program_ = dir_.Path("prog/") + std::filesystem::path(binary).filename().string();
    std::filesystem::copy_file(binary, program_);
  }
  TempDir& root() { return dir_; }
  std::string prog(const std::string& relative = "") const { return dir_.Path("prog/" + relative); }
  std::string Path(const std::string& relative) const { return dir_.Path(relative); }
  void WriteConfig(const std::string& text) const { dir_.Write("prog/JUNKSIFT.CFG", text); }

  // Runs the program with the arguments (each quoted for the shell) from
  // the given working directory (default: the temporary root).
  RunOutput Run(const std::vector<std::string>& args, const std::string& env = "",
                const std::string& cwd = "") const {
    std::string cmd = "cd " + ShellQuote(cwd.empty() ? dir_.path() : cwd) + " && " + env + " " +
                      ShellQuote(program_);
    for (const auto& a : args) cmd += " " + ShellQuote(a);
    return RunCommand(cmd);
  }

 private:
  TempDir dir_;
  std::string program_;
};

}  // namespace js::testing
