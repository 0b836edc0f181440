#include "rules/flood_window.h"

#include <algorithm>

namespace js {

std::string FloodWindow::OriginKey(std::string_view origin, std::string_view area) {
  std::string key;
  key.reserve(origin.size() + 1 + area.size());
  key += origin;
  key += '\0';
  key += area;
  return key;
}

uint32_t FloodWindow::AreaId(std::string_view area) {
  const auto [it, added] =
      area_ids_.try_emplace(std::string(area), static_cast<uint32_t>(areas_.size()));
  if (added) areas_.push_back(it->first);
  return it->second;
}

void FloodWindow::AddOriginHour(std::string_view origin, std::string_view area, int64_t hour,
                                int64_t count) {
  origins_[OriginKey(origin, area)].push_back({hour, count});
}

void FloodWindow::AddText(uint64_t fingerprint, std::string_view area, int64_t hour) {
  texts_[fingerprint].push_back({hour, AreaId(area)});
}

int64_t FloodWindow::FromOrigin(std::string_view origin, std::string_view area, int64_t hours) {
  const auto found = origins_.find(OriginKey(origin, area));
  if (found == origins_.end()) return 0;
  int64_t sum = 0;
  for (const Hour& h : found->second) {
    if (InWindow(h.hour, hours)) sum += h.count;
  }
  return sum;
}

std::vector<std::string> FloodWindow::AreasOfText(uint64_t fingerprint, int64_t hours) {
  const auto found = texts_.find(fingerprint);
  if (found == texts_.end()) return {};
  // Each area with the first hour it saw the text.
  std::vector<std::pair<int64_t, const std::string*>> firsts;
  for (const TextHour& t : found->second) {
    if (!InWindow(t.hour, hours)) continue;
    const std::string* area = &areas_[t.area];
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
