// The enciphered built-in names.
#include "support/stored_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace js {
namespace {

TEST(StoredNames, RoundTripAndKeyDependence) {
  const std::vector<std::string> names = {"SYSOP", "ROBOT MAILER", std::string("\x8e\x99 \x00x", 5),
                                          ""};
  // The cipher is its own inverse: decoding a plain name stores it.
  for (const std::string& plain : names) {
    std::string stored = DecodeStoredName(plain, 0xC0FFEE11u, 77, 13);
    ASSERT_EQ(stored.size(), plain.size());
    EXPECT_EQ(DecodeStoredName(stored, 0xC0FFEE11u, 77, 13), plain);
  }
  std::string stored = DecodeStoredName("SYSOP", 1, 2, 3);
  EXPECT_NE(stored, "SYSOP");
  EXPECT_NE(DecodeStoredName(stored, 2, 2, 3), "SYSOP");
  EXPECT_NE(DecodeStoredName(stored, 1, 3, 3), "SYSOP");
  EXPECT_NE(DecodeStoredName(stored, 1, 2, 4), "SYSOP");
}

}  // namespace
}  // namespace js
