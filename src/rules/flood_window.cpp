/*
 * Indexes message counts by origin and area, and sightings of a text by fingerprint, then answers
 * window questions from those tables. The Add methods store every hour they are given; the window
 * is applied when a question is asked, so one filled object serves rules with different windows.
 */
#include "rules/flood_window.h"

#include <algorithm>

#include "rules/origin_area_key.h"

namespace js {

const std::string& FloodWindow::OriginKey(std::string_view origin, std::string_view area) {
  // The key is built in the shared key_, so the returned reference shows the new key after the
  // next call.
  SetOriginAreaKey(origin, area, &key_);
  return key_;
}

uint32_t FloodWindow::AreaId(std::string_view area) {
  // The id offered is the list's size before the push, hence the new name's index: the first area
  // gets 0.
  const auto [it, added] = FindOrAdd(area_ids_, area, static_cast<uint32_t>(areas_.size()));
  if (added) areas_.push_back(it->first);
  return it->second;
}

void FloodWindow::AddOriginHour(std::string_view origin, std::string_view area, int64_t hour,
                                int64_t count) {
  std::vector<Hour>& hours = FindOrAdd(origins_, OriginKey(origin, area), {}).first->second;
  // Only the newest entry is compared. An hour that comes back later gets a second entry, which
  // FromOrigin still adds to the sum.
  if (!hours.empty() && hours.back().hour == hour) {
    hours.back().count += count;  // another batch of the same hour
  } else {
    hours.push_back({hour, count});
  }
}

void FloodWindow::AddText(uint64_t fingerprint, std::string_view area, int64_t hour) {
  std::vector<TextHour>& seen = texts_[fingerprint];
  const TextHour text{hour, AreaId(area)};
  // The same text in the same area and hour from several origins or
  // batches is one sighting.
  if (std::find_if(seen.begin(), seen.end(), [&text](const TextHour& t) {
        return t.hour == text.hour && t.area == text.area;
      }) == seen.end()) {
    seen.push_back(text);
  }
}

int64_t FloodWindow::FromOrigin(std::string_view origin, std::string_view area, int64_t hours) {
  if (origins_.empty()) return 0;
  const auto found = origins_.find(OriginKey(origin, area));
  if (found == origins_.end()) return 0;
  int64_t sum = 0;
  for (const Hour& h : found->second) {
    // With now_hour_ 100 and a window of 24, hours 77 to 100 count and 76 does not.
    if (InWindow(h.hour, hours)) sum += h.count;
  }
  return sum;
}

std::vector<std::string> FloodWindow::AreasOfText(uint64_t fingerprint, int64_t hours) {
  const auto found = texts_.find(fingerprint);
  if (found == texts_.end()) return {};  // no allocation for a text never seen
  // Each area with the first hour it saw the text.
  std::vector<std::pair<int64_t, const std::string*>> firsts;
  for (const TextHour& t : found->second) {
    if (!InWindow(t.hour, hours)) continue;
    const std::string* area = &areas_[t.area];
    // Comparing addresses is enough: AreaId keeps each name once, and nothing is added to areas_
    // while these pointers are held.
    const auto same = std::find_if(firsts.begin(), firsts.end(),
                                   [area](const auto& f) { return f.second == area; });
    if (same == firsts.end()) {
      firsts.emplace_back(t.hour, area);
    } else {
      same->first = std::min(same->first, t.hour);
    }
  }
  std::sort(firsts.begin(), firsts.end(), [](const auto& x, const auto& y) {
    return x.first != y.first ? x.first < y.first : *x.second < *y.second;
  });
  std::vector<std::string> areas;
  areas.reserve(firsts.size());
  for (const auto& f : firsts) areas.push_back(*f.second);
  return areas;
}

}  // namespace js
