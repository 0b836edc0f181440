// Clock texts and stopwatches over a given local time.
#include "support/clock.h"

#include "support/number_text.h"

namespace js {

namespace {

constexpr int32_t kCentisecondsPerDay = 8640000;

const char* MonthAbbreviation(int month) {
  static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The host never gives another month; "???" keeps the text 11 long.
  return (month >= 1 && month <= 12) ? kMonths[month - 1] : "???";
}

bool ValidSlot(int slot) { return slot >= 0 && slot < Stopwatches::kSlots; }

}  // namespace

std::string TimeText(const LocalTime& t) {
  return ZeroPadNumber(t.hour, 2) + ":" + ZeroPadNumber(t.minute, 2) + ":" +
         ZeroPadNumber(t.second, 2) + " ";
}

std::string DateText(const LocalTime& t) {
  return RightAlignNumber(t.day, 2) + "-" + MonthAbbreviation(t.month) + "-" + NumberText(t.year);
}

std::string StoredDateTime(const LocalTime& t) {
  // DateText with the century digits removed, two blanks, hh:mm:ss, NUL.
  // The two-digit year is taken directly so the field stays 20 bytes for
  // any year.
  std::string out = RightAlignNumber(t.day, 2) + "-" + MonthAbbreviation(t.month) + "-" +
                    ZeroPadNumber(((t.year % 100) + 100) % 100, 2) + "  " +
                    TimeText(t).substr(0, 8);
  out.push_back('\0');
  return out;
}

int32_t Centiseconds(const LocalTime& t) {
  return t.hour * 360000 + t.minute * 6000 + t.second * 100 + t.hundredths;
}

void Stopwatches::StartAll(const LocalTime& now) {
  for (int slot = 0; slot < kSlots; ++slot) Start(slot, now);
}

void Stopwatches::Start(int slot, const LocalTime& now) {
  if (ValidSlot(slot)) start_[slot] = Centiseconds(now);
}

void Stopwatches::Read(int slot, const LocalTime& now) {
  if (!ValidSlot(slot)) return;
  int32_t reading = Centiseconds(now);
  while (reading < start_[slot]) reading += kCentisecondsPerDay;
  last_[slot] = reading;
}

int32_t Stopwatches::ElapsedSeconds(int slot, const LocalTime& now) {
  if (!ValidSlot(slot)) return 0;
  Read(slot, now);
  return (last_[slot] - start_[slot]) / 100;
}

}  // namespace js
