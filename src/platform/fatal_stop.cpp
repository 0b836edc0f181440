/*
 * Builds the kinds of fatal stop, fixing exit status and text at once so that the caller only has
 * to write and exit.
 */
#include "platform/fatal_stop.h"

#include "platform/status.h"

namespace js {

// Code 300 gives exit status 255, while the line and code() still say 300.
FatalStop::FatalStop(int code, std::string_view where)
    : stopped_(true),
      code_(code),
      exit_status_((code >= 1 && code <= 255) ? code : 255),
      where_(where) {
  line_ = "Runtime error " + std::to_string(code) + " at ";
  line_ += where;
  line_ += ".\n";
}

FatalStop FatalStop::OutOfMemory(std::string_view what) {
  FatalStop stop;
  stop.stopped_ = true;
  stop.exit_status_ = static_cast<int>(kDosNotEnoughMemory);
  stop.line_ = "Out of memory: cannot allocate ";
  stop.line_ += what;
  stop.line_ += ".\n";
  return stop;
}

FatalStop FatalStop::Told(int exit_status) {
  FatalStop stop;
  stop.stopped_ = true;
  stop.exit_status_ = exit_status;
  return stop;
}

}  // namespace js
