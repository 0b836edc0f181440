/*
 * Answers questions about earlier runs from one in-memory window, which Window() loads from the
 * store on first use and then keeps.
 */
#include "run/store_flood_history.h"

#include <utility>

namespace js {

FloodWindow& StoreFloodHistory::Window() {
  if (!window_) {
    window_.emplace(HourOf(now_));
    Status status = store_.LoadWindow(window_hours_, now_, &*window_);
    if (!status.ok()) {
      // Drops whatever a partial load left behind; window_ stays set, so the read is not tried
      // again.
      window_.emplace(HourOf(now_));  // nothing seen
      failure_ = std::move(status);
    }
  }
  return *window_;
}

int64_t StoreFloodHistory::FromOrigin(std::string_view origin, std::string_view area,
                                      int64_t hours) {
  return Window().FromOrigin(origin, area, hours);
}

std::vector<std::string> StoreFloodHistory::AreasOfText(uint64_t fingerprint, int64_t hours) {
  return Window().AreasOfText(fingerprint, hours);
}

}  // namespace js
