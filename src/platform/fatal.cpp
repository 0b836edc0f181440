// The fatal stops: a file step that cannot go on, and memory that cannot
// be had.
#include <cstdlib>
#include <string>

#include "platform/host.h"

namespace js {

// The exit status is the code itself; a code that cannot be an exit status
// (0 or out of range, a caller's slip) still ends with a failure status.
void RuntimeError(Host& host, int code, std::string_view where) {
  std::string line = "Runtime error " + std::to_string(code) + " at ";
  line += where;
  line += ".\n";
  host.console().WriteError(line);
  int status = (code >= 1 && code <= 255) ? code : 255;
  host.Exit(status);
  std::_Exit(status);  // a Host whose Exit returned
}

void EndIfFatal(Host& host, const FatalStop& stop) {
  if (!stop.ok()) RuntimeError(host, stop.code(), stop.where());
}

void OutOfMemory(Host& host, std::string_view what) {
  std::string line = "Out of memory: cannot allocate ";
  line += what;
  line += ".\n";
  host.console().WriteError(line);
  constexpr int kStatus = static_cast<int>(kDosNotEnoughMemory);
  host.Exit(kStatus);
  std::_Exit(kStatus);
}

}  // namespace js
