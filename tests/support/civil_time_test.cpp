// Epoch seconds to UTC dates across the edges a hand-made calendar gets
// wrong: leap days (2000 yes, 2100 no), year ends, times before 1970.
#include <gtest/gtest.h>

#include <string>

#include "support/civil_time.h"

namespace js {
namespace {

TEST(CivilTime, DatesAcrossLeapDaysYearEndsAndBefore1970) {
  const struct {
    int64_t epoch;
    const char* stamp;
  } cases[] = {
      {0, "19700101-000000"},          {-1, "19691231-235959"},
      {951782400, "20000229-000000"},  {951868799, "20000229-235959"},
      {951868800, "20000301-000000"},  {4107542400, "21000301-000000"},
      {4107456000, "21000228-000000"}, {1798761599, "20261231-235959"},
      {1798761600, "20270101-000000"}, {1797589800, "20261218-103000"},
  };
  for (const auto& c : cases) {
    const CivilTime t = CivilTimeOf(c.epoch);
    EXPECT_EQ(CompactStamp(t), c.stamp) << c.epoch;
    // And back: the day of the date is the day of the time.
    EXPECT_EQ(EpochDayOfDate(t.year, t.month, t.day), EpochDay(c.epoch)) << c.epoch;
  }
  EXPECT_EQ(IsoDate(CivilTimeOf(951782400)), "2000-02-29");
  EXPECT_EQ(EpochDay(-1), -1);
  EXPECT_EQ(EpochDay(86399), 0);
}

}  // namespace
}  // namespace js
