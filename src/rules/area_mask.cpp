/*
 * Compares mask and area from left to right, going back only to the latest "*" on a mismatch,
 * since an earlier one never needs to take more.
 */
#include "rules/area_mask.h"

#include "support/upper_case.h"

namespace js {

bool AreaMaskMatches(std::string_view mask, std::string_view area) {
  const UpperCaseTable& upper = DefaultUpperCase();
  const auto same = [&upper](char m, char a) {
    return upper.Map(static_cast<unsigned char>(m)) == upper.Map(static_cast<unsigned char>(a));
  };
  size_t m = 0, a = 0;
  size_t star_m = std::string_view::npos, star_a = 0;
  while (a < area.size()) {
    if (m < mask.size() && mask[m] == '*') {
      star_m = ++m;
      star_a = a;
    } else if (m < mask.size() && (mask[m] == '?' || same(mask[m], area[a]))) {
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
  // A "?" left over fails here, as it needs a character: "RU?" does not match "RU".
  return m == mask.size();
}

}  // namespace js
