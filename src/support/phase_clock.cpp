/*
 * Charges the time since the last reading to the current phase. Enable must come first, since
 * Account calls now_ without a test; Switch and Report check for that themselves.
 */
#include "support/phase_clock.h"

#include <chrono>
#include <cstdio>

namespace js {

namespace {

// Must follow the order of Phase, as Report pairs names and times by index; the assertion below
// checks only the count.
constexpr const char* kPhaseNames[] = {"start",   "walk", "read",    "test", "file",
                                       "rewrite", "sync", "replace", "end"};
static_assert(std::size(kPhaseNames) == static_cast<size_t>(Phase::kCount));

}  // namespace

int64_t PhaseClock::SteadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void PhaseClock::Enable(Now now) {
  now_ = now;
  current_ = Phase::kStart;
  spent_.fill(0);
  since_ = now_();
}

void PhaseClock::Account() {
  // One reading closes the old interval and opens the next, so no time falls between phases.
  const int64_t at = now_();
  spent_[static_cast<size_t>(current_)] += at - since_;
  since_ = at;
}

std::string PhaseClock::Report() {
  if (now_ != nullptr) Account();
  std::string text = "phases";
  int64_t total = 0;
  char number[32];
  for (size_t i = 0; i < spent_.size(); ++i) {
    std::snprintf(number, sizeof number, " %.3f", static_cast<double>(spent_[i]) / 1e9);
    text += std::string(" ") + kPhaseNames[i] + number;
    total += spent_[i];
  }
  std::snprintf(number, sizeof number, " %.3f", static_cast<double>(total) / 1e9);
  return text + " total" + number;
}

}  // namespace js
