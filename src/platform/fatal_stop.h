// A fatal stop on its way up to the run's top: the exit status and the
// line that says why, for the run sequence to write before it shuts the
// run down (driver/run.cpp).  Nothing below the run sequence ends the
// process: a step that meets a fatal stop returns it at once, touching
// no further file, and every caller passes it up the same way.  A step
// that returns an empty one went on.
#pragma once

#include <string>
#include <string_view>

namespace js {

class [[nodiscard]] FatalStop {
 public:
  FatalStop() = default;  // the step went on
  // A file step that cannot go on: "Runtime error N at WHERE." and exit
  // status N (255 for a code that cannot be an exit status, 0 or out of
  // range: a caller's slip still ends with a failure).
  FatalStop(int code, std::string_view where);
  // A block that cannot be allocated: "Out of memory: cannot allocate
  // WHAT." and the DOS status for it (8).
  static FatalStop OutOfMemory(std::string_view what);
  // A stop already told where it happened: no line at the top, only the
  // exit status.
  static FatalStop Told(int exit_status);

  bool ok() const { return !stopped_; }
  // The run-time error code and step; 0 and empty for the other stops.
  int code() const { return code_; }
  const std::string& where() const { return where_; }
  int exit_status() const { return exit_status_; }
  // The text for standard error, newline included; empty when told.
  const std::string& line() const { return line_; }

 private:
  bool stopped_ = false;
  int code_ = 0;
  int exit_status_ = 0;
  std::string where_;
  std::string line_;
};

}  // namespace js
