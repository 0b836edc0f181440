/*
 * Builds clock readings by hand and checks the texts and elapsed times derived from them, so no
 * result depends on the real time. At fills a whole reading and Time fixes its date. The stopwatch
 * tests start every slot before they ask one for its elapsed seconds.
 */
#include "support/clock.h"

#include <gtest/gtest.h>

#include <string>

namespace js {
namespace {

LocalTime At(int year, int month, int day, int hour, int minute, int second, int hundredths = 0) {
  LocalTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  t.hundredths = hundredths;
  return t;
}

// With one date for all readings, a read after midnight carries the same day as its start, so the
// wrap has to be found from the time of day.
LocalTime Time(int hour, int minute, int second, int hundredths = 0) {
  return At(1997, 3, 5, hour, minute, second, hundredths);
}

TEST(ClockTexts, TimeAndDate) {
  EXPECT_EQ(TimeText(Time(14, 5, 9)), "14:05:09 ");
  EXPECT_EQ(TimeText(Time(0, 0, 0)), "00:00:00 ");
  EXPECT_EQ(TimeText(Time(23, 59, 59, 99)), "23:59:59 ");
  EXPECT_EQ(DateText(At(1997, 3, 5, 0, 0, 0)), " 5-Mar-1997");
  EXPECT_EQ(DateText(At(1997, 3, 17, 0, 0, 0)), "17-Mar-1997");
  EXPECT_EQ(DateText(At(1997, 1, 1, 0, 0, 0)), " 1-Jan-1997");
  EXPECT_EQ(DateText(At(2026, 12, 31, 0, 0, 0)), "31-Dec-2026");
}

TEST(ClockTexts, StoredDateTimeFillsTheTwentyByteField) {
  // The explicit 20 counts 19 visible characters and the closing zero byte, which a plain literal
  // comparison would lose.
  EXPECT_EQ(StoredDateTime(At(1997, 1, 5, 14, 5, 9)), std::string(" 5-Jan-97  14:05:09\0", 20));
  EXPECT_EQ(StoredDateTime(At(2003, 11, 23, 0, 0, 7)), std::string("23-Nov-03  00:00:07\0", 20));
}

TEST(Stopwatches, ElapsedSecondsAcrossMidnight) {
  struct Case {
    LocalTime start, read;
    int32_t seconds;
  } cases[] = {
      {Time(10, 0, 0, 0), Time(10, 0, 0, 0), 0},
      {Time(10, 0, 0, 0), Time(10, 0, 1, 99), 1},
      {Time(10, 0, 0, 50), Time(11, 0, 0, 49), 3599},
      {Time(23, 59, 50, 0), Time(0, 0, 10, 0), 20},
  };
  // Hundredths count before the cut to whole seconds: 10:00:00.50 to 11:00:00.49 is 3599.99
  // seconds, read as 3599.
  for (const Case& c : cases) {
    Stopwatches w;
    w.StartAll(c.start);
    EXPECT_EQ(w.ElapsedSeconds(1, c.read), c.seconds);
    EXPECT_EQ(w.ElapsedSeconds(8, c.read), c.seconds);
  }
}

TEST(Stopwatches, SlotsAreIndependent) {
  Stopwatches w;
  w.StartAll(Time(8, 0, 0));
  w.Start(2, Time(9, 0, 0));
  EXPECT_EQ(w.ElapsedSeconds(1, Time(9, 0, 30)), 3630);
  EXPECT_EQ(w.ElapsedSeconds(2, Time(9, 0, 30)), 30);
  EXPECT_EQ(Centiseconds(Time(1, 2, 3, 4)), 360000 + 12000 + 300 + 4);
}

}  // namespace
}  // namespace js
