#include <gtest/gtest.h>

#include "platform/wildcard.h"

namespace js {
namespace {

struct WildcardCase {
  const char* pattern;
  const char* name;
  bool match;
};

TEST(WildcardMatch, DosSemanticsTable) {
  const WildcardCase cases[] = {
      // "*.*" and "*" match every name, with or without extension.
      {"*.*", "22A33B00.PKT", true},
      {"*.*", "README", true},
      {"*.*", "a.b.c", true},
      {"*", "0001f00d.mo0", true},
      {"*", "README", true},
      // Case-insensitive on both sides.
      {"*.PKT", "22a33b00.pkt", true},
      {"*.pkt", "22A33B00.PKT", true},
      {"*.PKT", "22a33b00.pkx", false},
      {"*.PKT", "PKT", false},
      {"*.PKT", "a.pkt.bak", false},
      {"*.PKT", "a.b.pkt", true},
      // The extension part is matched on its own.
      {"*.MO?", "0001f00d.mo0", true},
      {"*.MO?", "0001f00d.mo", true},  // trailing "?" matches nothing
      {"*.MO?", "0001f00d.mox1", false},
      {"*.MO1", "0001F00D.MO1", true},
      {"*.", "README", true},  // explicit empty extension
      {"*.", "README.TXT", false},
      // "?" is exactly one character, or none at the end of a part.
      {"????????.PKT", "ABC.PKT", true},
      {"????????.PKT", "ABCDEFGHI.PKT", false},
      {"F?O.PKT", "FO.PKT", false},
      {"F?O.PKT", "FxO.pkt", true},
      // Literal names and a pattern without dot against names with one.
      {"JUNKSIFT.CFG", "junksift.cfg", true},
      {"JUNKSIFT", "JUNKSIFT.CFG", false},
      {"00000001.PKT", "00000002.PKT", false},
      // "*" inside a part.
      {"A*B.PKT", "AxxB.PKT", true},
      {"A*B.PKT", "AxxC.PKT", false},
      {"*.PNT", "0000ABCD.PNT", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
}

}  // namespace
}  // namespace js
