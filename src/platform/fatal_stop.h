// A fatal stop on its way up to the run's top: the run-time error code and
// the step where it happened, for "Runtime error N at WHERE.".  A step
// that returns an empty one went on.
#pragma once

#include <string>
#include <string_view>

namespace js {

class [[nodiscard]] FatalStop {
 public:
  FatalStop() = default;  // the step went on
  FatalStop(int code, std::string_view where) : code_(code), where_(where) {}

  bool ok() const { return where_.empty(); }
  int code() const { return code_; }
  const std::string& where() const { return where_; }

 private:
  int code_ = 0;
  std::string where_;
};

}  // namespace js
