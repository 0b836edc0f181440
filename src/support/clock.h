// Clock texts and stopwatches.  Pure: every routine takes the local time
// it works on, so tests give fixed times.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/host.h"

namespace js {

// "hh:mm:ss " (9 characters, trailing blank).
std::string TimeText(const LocalTime& t);
// Day blank-padded, "-", month abbreviation, "-", year: " 5-Mar-1997".
std::string DateText(const LocalTime& t);
// Stored-message date: " 5-Jan-97  14:05:09" and a NUL, 20 bytes.
std::string StoredDateTime(const LocalTime& t);

int32_t Centiseconds(const LocalTime& t);  // since midnight

// Nine stopwatches in centiseconds since midnight; a reading before the
// start is carried over midnight.
class Stopwatches {
 public:
  static constexpr int kSlots = 9;
  void StartAll(const LocalTime& now);
  void Start(int slot, const LocalTime& now);
  void Read(int slot, const LocalTime& now);
  int32_t ElapsedSeconds(int slot, const LocalTime& now);

 private:
  std::array<int32_t, kSlots> start_{};
  std::array<int32_t, kSlots> last_{};
};

}  // namespace js
