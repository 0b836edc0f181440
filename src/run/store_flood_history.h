// The flood rules' view of earlier runs (FloodHistory) read from the state
// store at one run's time.  A read that fails counts as nothing seen; the
// first such failure is kept for the caller to report once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"
#include "rules/flood_limits.h"
#include "run/state_store.h"

namespace js {

class StoreFloodHistory : public FloodHistory {
 public:
  // now: the run's time, epoch seconds; the windows end at its hour.
  StoreFloodHistory(StateStore& store, int64_t now) : store_(store), now_(now) {}

  int64_t FromOrigin(std::string_view origin, std::string_view area, int64_t hours) override;
  std::vector<std::string> AreasOfText(uint64_t fingerprint, int64_t hours) override;

  // The first read that failed; ok() when none did.
  const Status& failure() const { return failure_; }

 private:
  void Note(Status status);

  StateStore& store_;
  int64_t now_;
  Status failure_;
};

}  // namespace js
