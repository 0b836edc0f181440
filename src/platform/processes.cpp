// The processes wrapper's forwarding.
#include "platform/processes.h"

#include <utility>

namespace js {

// Each call here goes straight to target_, a reference the wrapper does not own, so the target
// must outlive it.
std::string ProcessesWrapper::ProgramDir() {
  return target_.ProgramDir();
}

bool ProcessesWrapper::GetEnv(const std::string& name, std::string* value) {
  return target_.GetEnv(name, value);
}

// Blocks until the target returns; a failed start comes back unchanged in start_error.
ChildResult ProcessesWrapper::RunProcess(const std::string& program,
                                         const std::vector<std::string>& args) {
  return target_.RunProcess(program, args);
}

void ProcessesWrapper::SetBreakChecking(bool on) {
  target_.SetBreakChecking(on);
}

void ProcessesWrapper::CatchStopSignals() {
  target_.CatchStopSignals();
}

// Keeps no copy, so wrappers over one target agree.
int ProcessesWrapper::StopSignal() {
  return target_.StopSignal();
}

}  // namespace js
