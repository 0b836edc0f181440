// What names one configuration rule in a log line or a rule tester: the
// number of its line in the file (0: made in memory) and the line as the
// operator wrote it.
#pragma once

#include <string>

namespace js {

struct RuleRef {
  int line = 0;
  std::string written;
};

}  // namespace js
