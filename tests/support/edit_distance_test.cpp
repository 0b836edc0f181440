// The distance that names the nearest known word.
#include "support/edit_distance.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace js {
namespace {

TEST(EditDistance, InsertDeleteChangeAndSwap) {
  struct Case {
    const char* a;
    const char* b;
    size_t distance;
  };
  // KILLFORM and NETMIAL cost 1 because two swapped neighbours are a single edit; by changes alone
  // each would cost 2.
  const Case cases[] = {{"", "", 0},
                        {"KILLFROM", "KILLFROM", 0},
                        {"KILFROM", "KILLFROM", 1},
                        {"KILLFORM", "KILLFROM", 1},
                        {"KILLFROMM", "KILLFROM", 1},
                        {"NETMIAL", "NETMAIL", 1},
                        {"", "SOUND", 5},
                        {"ABC", "XYZ", 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(EditDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    // An insertion one way is a deletion the other way, so the distance has to be equal in both
    // orders.
    EXPECT_EQ(EditDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
}

}  // namespace
}  // namespace js
