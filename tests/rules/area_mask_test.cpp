// Area masks as KEEPAREA and FLOODLIMIT use them: wildcards with one
// backtrack point, and no regard to case, national letters through the
// program's upper-case table included.
#include <gtest/gtest.h>

#include <string>

#include "rules/area_mask.h"
#include "support/upper_case.h"

namespace js {
namespace {

TEST(AreaMask, WildcardsAndCase) {
  // A CP437 letter and its upper case through the program's table.
  const std::string lower(1, '\x84');
  const std::string upper(1, UpCaseChar('\x84'));
  ASSERT_NE(lower, upper);
  const struct {
    std::string mask;
    std::string area;
    bool match;
  } masks[] = {
      {"RU.*", "RU.SPAM", true},
      {"ru.*", "RU.SPAM", true},
      {"RU.*", "ru.spam", true},
      {"RU.*", "SU.RU.SPAM", false},
      {"*.SPAM", "RU.SPAM", true},
      {"*.SPAM", "RU.SPAMMERS", false},
      {"?U.TALK", "SU.TALK", true},
      {"*", "ANY", true},
      {"*", "", true},
      {"A*B*C", "AxxBxxBxxC", true},
      {"A*B*C", "AxxBxxC.D", false},
      {"R?.*", "R.X", false},
      {"RU.*.*", "RU.A.B", true},
      {"", "RU.SPAM", false},
      {"", "", true},
      {lower + ".*", upper + ".X", true},
      {upper + "*", lower, true},
  };
  for (const auto& m : masks) {
    EXPECT_EQ(AreaMaskMatches(m.mask, m.area), m.match) << m.mask << " " << m.area;
  }
}

}  // namespace
}  // namespace js
