// The time of day, as the log and the file names stamped with it show it,
// and as file modification times measure it.
//
// ClockWrapper passes every call to another Clock, so that a decorator
// overrides only the calls it changes.
#pragma once

#include <cstdint>

namespace js {

struct LocalTime {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;

  // The local time now; a leap second reads as :59.
  virtual LocalTime Now() = 0;
  // The time now as FileInfo::modified_ns gives a file's: nanoseconds
  // since 1970-01-01 00:00 UTC.
  virtual int64_t WallClockNs() = 0;
};

// A Clock that passes every call to its target.
class ClockWrapper : public virtual Clock {
 public:
  explicit ClockWrapper(Clock& target) : target_(target) {}

  Clock& target() const { return target_; }

  LocalTime Now() override;
  int64_t WallClockNs() override;

 private:
  Clock& target_;
};

}  // namespace js
