/*
 * Pins by a table which file names pass as ARCmail bundle names.
 */
#include "bundles/arcmail_name.h"

#include <gtest/gtest.h>

namespace js {
namespace {

TEST(IsArcmailName, WeekdayMarkRightAfterEightCharacters) {
  // In .MO1F00D.MO0 the first .MO is at index 0, so the one at index 8 is ignored; in A.TU1F00.MO0
  // the early .TU does not matter, since .MO first occurs at 8.
  const std::pair<const char*, bool> cases[] = {
      {"0001F00D.MO0", true},  {"0001F00D.TU9", true},   {"0001F00D.SUA", true},
      {"0001F00D.FR", true},   {"0001F00D.WE1", true},   {"0001F00D.TH2", true},
      {"0001F00D.SA3", true},  {"0001f00d.mo0", true},   {"0001f00d.Su1", true},
      {"001F00D.MO0", false},  {"00001F00D.MO0", false}, {"0001F00D.XX1", false},
      {"0001F00D.M", false},   {"0001F00D", false},      {"README.TXT", false},
      {"0001F00D.PKT", false}, {"", false},
      // Only the first occurrence of a mark counts.
      {".MO1F00D.MO0", false}, {"A.TU1F00.MO0", true},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(IsArcmailName(name), want) << name;
}

}  // namespace
}  // namespace js
