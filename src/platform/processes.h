// This process and the children it runs: the environment, the program's
// own directory, child programs, the stop signals and Ctrl-C.  Nothing
// here ends the process: main() returns the run's status.
//
// ProcessesWrapper passes every call to other Processes, so that a
// decorator overrides only the calls it changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

namespace js {

// What a finished child left behind.
struct ChildResult {
  DosError start_error = kDosOk;  // a DOS-style code when it could not start
  uint16_t exit_status = 0;       // exit code in the low byte; high byte 1 when
                                  // ended by SIGINT, 2 by any other signal
};

class Processes {
 public:
  virtual ~Processes() = default;

  // The directory of the running executable, with a trailing "/".
  virtual std::string ProgramDir() = 0;
  // False when the variable is not set.
  virtual bool GetEnv(const std::string& name, std::string* value) = 0;

  // Runs program with args (argv[1..]) and waits; standard input and output
  // are inherited (output goes to /dev/null while the console is quiet),
  // the console is back in normal mode while it runs.  The child runs in a
  // process group of its own, so the terminal's Ctrl-C reaches this
  // program only; reading the terminal fails for it instead of stopping
  // it.
  virtual ChildResult RunProcess(const std::string& program,
                                 const std::vector<std::string>& args) = 0;

  // Off: Ctrl-C (SIGINT) is held back until it is turned on again.
  virtual void SetBreakChecking(bool on) = 0;
  // From this call on SIGINT, SIGTERM and SIGHUP (those not ignored when
  // the program started, as under nohup) no longer end the program: the
  // first one is remembered for StopSignal(), and a further one while a
  // child runs is passed on to the child's process group as SIGTERM.
  virtual void CatchStopSignals() = 0;
  // The first stop signal caught, or 0.
  virtual int StopSignal() = 0;
};

// Processes that pass every call to their target.
class ProcessesWrapper : public virtual Processes {
 public:
  explicit ProcessesWrapper(Processes& target) : target_(target) {}

  Processes& target() const { return target_; }

  std::string ProgramDir() override;
  bool GetEnv(const std::string& name, std::string* value) override;
  ChildResult RunProcess(const std::string& program, const std::vector<std::string>& args) override;
  void SetBreakChecking(bool on) override;
  void CatchStopSignals() override;
  int StopSignal() override;

 private:
  Processes& target_;
};

}  // namespace js
