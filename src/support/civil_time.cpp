/*
 * Converts between epoch seconds, day numbers counted from 1970-01-01 and calendar fields, and
 * prints the fields as text. Nothing here knows a time zone, so a caller that wants local time
 * adds its offset first.
 */
#include "support/civil_time.h"

#include <cstdio>

namespace js {

int64_t EpochDay(int64_t epoch_seconds) {
  // Division truncates toward zero, so negative times are shifted to round down: second -1 gives
  // -86400 / 86400 = -1, the day before the epoch.
  return epoch_seconds >= 0 ? epoch_seconds / 86400 : (epoch_seconds - 86399) / 86400;
}

int64_t EpochDayOfDate(int64_t year, int month, int day) {
  // H. Hinnant's days_from_civil: 400-year eras that start on 1 March.
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yoe = year - era * 400;
  // Counting months from March puts the leap day last in the year: 1970-01-01 becomes day 306 of
  // year 1969, and the final sum comes to 0.
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilTime CivilTimeOf(int64_t epoch_seconds) {
  const int64_t days = EpochDay(epoch_seconds);
  const int64_t seconds = epoch_seconds - days * 86400;
  // Days to a date of the proleptic Gregorian calendar, counted in 400-year
  // eras that start on 1 March (H. Hinnant's days_from_civil, inverted).
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  CivilTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the March-based year before, so they get one year added back.
  t.year = yoe + era * 400 + (t.month <= 2 ? 1 : 0);
  t.hour = static_cast<int>(seconds / 3600);
  t.minute = static_cast<int>(seconds / 60 % 60);
  t.second = static_cast<int>(seconds % 60);
  return t;
}

std::string IsoDate(const CivilTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(t.year), t.month,
                t.day);
  return text;
}

std::string CompactStamp(const CivilTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04lld%02d%02d-%02d%02d%02d", static_cast<long long>(t.year),
                t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

}  // namespace js
