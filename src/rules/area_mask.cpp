#include "rules/area_mask.h"

namespace js {

bool AreaMaskMatches(std::string_view mask, std::string_view area) {
  size_t m = 0, a = 0;
  size_t star_m = std::string_view::npos, star_a = 0;
  while (a < area.size()) {
    if (m < mask.size() && mask[m] == '*') {
      star_m = ++m;
      star_a = a;
    } else if (m < mask.size() && (mask[m] == '?' || mask[m] == area[a])) {
      ++m;
      ++a;
    } else if (star_m != std::string_view::npos) {
      // The last "*" takes one character more.
      m = star_m;
      a = ++star_a;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace js
