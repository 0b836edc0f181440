// What earlier runs saw within the flood rules' window, held in memory: the
// rows of JUNKSIFT.DB's window read once per run, instead of one store
// query per origin and area and per text.
//
// Answers as the store's own queries would over the same rows: an origin's
// messages into an area summed over the hours of the window, and the
// distinct areas of a text in the order of the first hour it came into
// each (ties by area name, byte order).  A window of `hours` ends at the
// hour the window was made for and takes `hours` clock hours up to it;
// rows after that hour (a clock set back) never count.
//
// It also holds the identities of the messages earlier runs counted
// (run/flood_key.h), so that a message met again is not counted again.
//
// Memory: one entry per stored (origin, area, hour), per distinct
// (text, area, hour) and per message identity; each area name is kept
// once.  Pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "rules/flood_limits.h"
#include "support/string_key_map.h"

namespace js {

class FloodWindow : public FloodHistory {
 public:
  // now_hour: the hour the run's windows end at (hours since the epoch).
  explicit FloodWindow(int64_t now_hour) : now_hour_(now_hour) {}

  void AddOriginHour(std::string_view origin, std::string_view area, int64_t hour, int64_t count);
  void AddText(uint64_t fingerprint, std::string_view area, int64_t hour);
  void AddCounted(uint64_t identity) { counted_.insert(identity); }

  // Whether an earlier run counted the message of this identity.
  bool Counted(uint64_t identity) const { return counted_.count(identity) != 0; }

  int64_t FromOrigin(std::string_view origin, std::string_view area, int64_t hours) override;
  std::vector<std::string> AreasOfText(uint64_t fingerprint, int64_t hours) override;

 private:
  struct Hour {
    int64_t hour;
    int64_t count;
  };
  struct TextHour {
    int64_t hour;
    uint32_t area;  // into areas_
  };
  // key_ set to origin '\0' area.
  const std::string& OriginKey(std::string_view origin, std::string_view area);
  uint32_t AreaId(std::string_view area);
  bool InWindow(int64_t hour, int64_t hours) const {
    return hour <= now_hour_ && hour > now_hour_ - hours;
  }

  int64_t now_hour_;
  StringKeyMap<std::vector<Hour>> origins_;  // by origin '\0' area
  std::unordered_map<uint64_t, std::vector<TextHour>> texts_;
  std::vector<std::string> areas_;
  StringKeyMap<uint32_t> area_ids_;
  std::string key_;  // the origin '\0' area being asked about
  std::unordered_set<uint64_t> counted_;
};

}  // namespace js
