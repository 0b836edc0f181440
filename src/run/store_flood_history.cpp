#include "run/store_flood_history.h"

#include <utility>

namespace js {

void StoreFloodHistory::Note(Status status) {
  if (!status.ok() && failure_.ok()) failure_ = std::move(status);
}

int64_t StoreFloodHistory::FromOrigin(std::string_view origin, std::string_view area,
                                      int64_t hours) {
  int64_t count = 0;
  Status status = store_.CountFromOrigin(origin, area, hours, now_, &count);
  if (!status.ok()) count = 0;
  Note(std::move(status));
  return count;
}

std::vector<std::string> StoreFloodHistory::AreasOfText(uint64_t fingerprint, int64_t hours) {
  std::vector<std::string> areas;
  Status status = store_.AreasOfText(fingerprint, hours, now_, &areas);
  if (!status.ok()) areas.clear();
  Note(std::move(status));
  return areas;
}

}  // namespace js
