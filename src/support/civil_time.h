// The UTC calendar date and time of an epoch time (seconds since
// 1970-01-01 00:00:00 UTC), for names and reports made from a time that
// came in as a number.  Pure.
#pragma once

#include <cstdint>
#include <string>

namespace js {

struct CivilTime {
  int64_t year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

CivilTime CivilTimeOf(int64_t epoch_seconds);
// Days since 1970-01-01 of an epoch time (rounded down, before 1970 too).
int64_t EpochDay(int64_t epoch_seconds);
// Days since 1970-01-01 of a date of the proleptic Gregorian calendar
// (month 1..12, day 1..31); CivilTimeOf's inverse for whole days.
int64_t EpochDayOfDate(int64_t year, int month, int day);
// "YYYY-MM-DD".
std::string IsoDate(const CivilTime& t);
// "YYYYMMDD-hhmmss".
std::string CompactStamp(const CivilTime& t);

}  // namespace js
