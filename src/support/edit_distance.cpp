/*
 * Fills the distance table row by row and keeps only three rows, so memory grows with b alone.
 */
#include "support/edit_distance.h"

#include <algorithm>
#include <vector>

namespace js {

size_t EditDistance(std::string_view a, std::string_view b) {
  // Rows i-2, i-1 and i of the table d[i][j] = distance of a[0..i), b[0..j).
  std::vector<size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        // A swap of neighbours costs 1 on top of row i-2: "ab" to "ba" gives 1, not 2.
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    // Afterwards previous holds the row just filled, and current the oldest one, which the next
    // round overwrites.
    before.swap(previous);
    previous.swap(current);
  }
  return previous[b.size()];
}

}  // namespace js
