// The flood rules' view of earlier runs (FloodHistory) read from the state
// store at one run's time.  The window's rows are read at the first
// question, all at once (FloodWindow), and every question is answered
// from memory: the flood rules ask about each origin and area and each
// text before any of this run's own messages of it is stored, so rows this
// run commits later would change no answer.  A read that fails counts as
// nothing seen; the failure is kept for the caller to report once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"
#include "rules/flood_limits.h"
#include "rules/flood_window.h"
#include "run/state_store.h"

namespace js {

class StoreFloodHistory : public FloodHistory {
 public:
  // now: the run's time, epoch seconds; the windows end at its hour.
  // window_hours: the longest window any question asks about.
  StoreFloodHistory(StateStore& store, int64_t now, int64_t window_hours)
      : store_(store), now_(now), window_hours_(window_hours) {}

  int64_t FromOrigin(std::string_view origin, std::string_view area, int64_t hours) override;
  std::vector<std::string> AreasOfText(uint64_t fingerprint, int64_t hours) override;
  // Whether an earlier run within the longest window counted the message.
  bool Counted(uint64_t identity) { return Window().Counted(identity); }

  // The read that failed; ok() when none did.
  const Status& failure() const { return failure_; }

 private:
  FloodWindow& Window();

  StateStore& store_;
  int64_t now_;
  int64_t window_hours_;
  std::optional<FloodWindow> window_;
  Status failure_;
};

}  // namespace js
