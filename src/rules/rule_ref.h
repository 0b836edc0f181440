// What names one configuration rule in a log line or a rule tester: the
// number of its line in the file (0: made in memory), its text (name or
// mask) as the operator wrote it, and its keyword.
#pragma once

#include <string>

namespace js {

struct RuleRef {
  int line = 0;
  std::string written;
  std::string keyword = {};
};

// KEYWORD "text" (line N), as the run's log lines name a rule.
inline std::string RuleRefText(const RuleRef& ref) {
  return ref.keyword + " \"" + ref.written + "\" (line " + std::to_string(ref.line) + ")";
}

}  // namespace js
