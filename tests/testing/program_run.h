// Black-box runs of the real binaries: a temporary program directory with
// a copy of junksift (the program finds JUNKSIFT.CFG beside itself), a run
// with arguments and no terminal, and the output and files it leaves.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The exit status as a shell shows it: the exit code, or 128 + the signal
// that ended the process.
inline int ExitCodeOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

// Waits for a process started with ProgramDir::Start.
inline int WaitExit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return ExitCodeOf(status);
}

// Tests run as root; permission cases run the program as this other user.
constexpr int kOtherUid = 65534;  // nobody

// True when this process may run a program as kOtherUid (root, setpriv).
inline bool CanRunAsOtherUser() {
  return ::geteuid() == 0 && ::system("command -v setpriv >/dev/null 2>&1") == 0;
}

// The prefix for ProgramDir::Run's env that runs the program as kOtherUid.
inline std::string AsOtherUser() {
  const std::string id = std::to_string(kOtherUid);
  return "setpriv --reuid=" + id + " --regid=" + id + " --clear-groups";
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

  // Starts the program in the background, in a process group of its own
  // (as a shell job), with standard input from /dev/null and its output
  // into output_path; WaitExit collects it.
  pid_t Start(const std::vector<std::string>& args,
              const std::string& output_path = "/dev/null") const {
    std::vector<std::string> argv_text{program_};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setpgid(0, 0);
      int in = ::open("/dev/null", O_RDONLY);
      int out = ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(out, 2);
      ::execv(program_.c_str(), argv.data());
      ::_exit(127);
    }
    if (pid > 0) ::setpgid(pid, pid);
    return pid;
  }

 private:
  TempDir dir_;
  std::string program_;
};

}  // namespace js::testing
