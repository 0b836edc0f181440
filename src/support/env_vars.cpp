#include "support/env_vars.h"

#include "support/upper_case.h"

namespace js {

std::string ExpandEnvVars(std::string_view text, const EnvLookup& lookup) {
  std::string s(text);
  // A reference needs at least "%X%".
  if (s.find('%') == std::string::npos || s.size() < 3) return s;
  size_t i = 0;  // 0-based scan position
  while (i + 1 < s.size()) {
    size_t k = s.find('%', i);
    if (k == std::string::npos || k + 1 >= s.size()) break;
    size_t m = k + 1;
    while (m + 1 < s.size() && s[m] != ' ' && s[m] != '%') ++m;
    if (s[m] == ' ') {
      i = m + 1;
      continue;
    }
    if (s[m] != '%') break;  // no closing "%" before the end
    std::string value;
    if (!lookup || !lookup(UpCaseText(s.substr(k + 1, m - k - 1)), &value)) value.clear();
    s.replace(k, m - k + 1, value);
    i = k + value.size();  // the inserted value is never scanned again
  }
  return s;
}

}  // namespace js
