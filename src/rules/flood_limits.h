// The flood rules, decided one echomail message at a time from what
// earlier runs saw (JUNKSIFT.DB, through FloodHistory) and what this run
// saw so far:
//
//   FLOODLIMIT <n> <hours> [area mask]
//     From one origin address, the messages into one echo area beyond the
//     n-th within the last `hours` clock hours are removed.  Without a mask
//     the line covers every area; a mask ("RU.*", "*.SPAM", "?U.TALK",
//     rules/area_mask.h) limits it to the areas it matches.  Every line whose
//     mask matches applies; the first one exceeded removes.
//   CROSSPOST <n> <hours>
//     A text (see text_fingerprint.h) seen in more than n different areas
//     within `hours` clock hours is removed from the (n+1)-th area on; the
//     first n areas it came into keep it.
//
// Every message counts, whether kept or removed; a message an earlier run
// counted, met again, is not asked about (run/run_store.h).  Netmail (no
// area) is never a flood.
//
// Pure: the earlier runs' numbers come from the FloodHistory the caller
// gives, asked once per origin and area (and once per text) before this
// run's own messages of it could have been stored, so a store that takes
// this run's batches while it goes on never counts a message twice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/origin_area_key.h"
#include "support/string_interner.h"
#include "support/u64_map.h"

namespace js {

struct FloodLimit {
  int64_t limit = 0;  // n
  int64_t hours = 1;
  std::string area_mask;  // empty: every area
  int config_line = 0;
  std::string rule;  // the line as written, for the removal's record
};

struct CrossPostLimit {
  int64_t limit = 0;
  int64_t hours = 1;
  int config_line = 0;
  std::string rule;
};

// Reads the arguments of a FLOODLIMIT line ("20 1", "5 24 RU.*") or of a
// CROSSPOST line ("3 24"): n >= 1, 1 <= hours <= 8760 (a year); nothing
// for anything else.
std::optional<FloodLimit> ParseFloodLimit(std::string_view arguments);
std::optional<CrossPostLimit> ParseCrossPostLimit(std::string_view arguments);

// What earlier runs saw, within the last `hours` clock hours up to now.
class FloodHistory {
 public:
  virtual ~FloodHistory() = default;
  virtual int64_t FromOrigin(std::string_view origin, std::string_view area, int64_t hours) = 0;
  // The distinct areas, in the order the text first came into them.
  virtual std::vector<std::string> AreasOfText(uint64_t fingerprint, int64_t hours) = 0;
};

// A history with nothing in it: the first run, or a run without a store.
class NoFloodHistory : public FloodHistory {
 public:
  int64_t FromOrigin(std::string_view, std::string_view, int64_t) override { return 0; }
  std::vector<std::string> AreasOfText(uint64_t, int64_t) override { return {}; }
};

struct FloodRemoval {
  enum class Kind { kFlood, kCrossPost };
  Kind kind = Kind::kFlood;
  int config_line = 0;
  std::string rule;
  // For the log: "FLOODLIMIT 20/1h: 2:5020/1234.5 posted 37 in RU.SPAM",
  // "CROSSPOST 3/24h: 2:5020/1234.5 posted the same text in 4 areas, RU.SPAM
  // the 4th".
  std::string log;
};

class FloodDecisions {
 public:
  FloodDecisions(std::vector<FloodLimit> floods, std::optional<CrossPostLimit> cross_post)
      : floods_(std::move(floods)), cross_post_(std::move(cross_post)) {}

  bool active() const { return !floods_.empty() || cross_post_.has_value(); }
  // The longest window of the rules, in hours: how long the store keeps
  // its evidence (0 without rules).
  int64_t LongestWindowHours() const;

  // Counts one message (from origin into area, with the text key, if any)
  // and says whether the flood rules remove it.  origin_area: the caller's
  // number for the pair (dense from 0, one per pair for the decisions'
  // life); the second form numbers the pairs itself.  One instance uses
  // one of the two.
  std::optional<FloodRemoval> Decide(FloodHistory& history, std::string_view origin,
                                     std::string_view area, uint32_t origin_area,
                                     std::optional<uint64_t> fingerprint);
  std::optional<FloodRemoval> Decide(FloodHistory& history, std::string_view origin,
                                     std::string_view area, std::optional<uint64_t> fingerprint) {
    SetOriginAreaKey(origin, area, &key_);
    return Decide(history, origin, area, origin_areas_.Intern(key_), fingerprint);
  }

 private:
  // A text's areas: one area's number, or kManyAreas and an index into
  // many_areas_.
  static constexpr uint32_t kManyAreas = 0x80000000u;

  std::optional<FloodRemoval> CheckFloods(FloodHistory& history, std::string_view origin,
                                          std::string_view area, uint32_t origin_area);
  std::optional<FloodRemoval> CheckCrossPost(FloodHistory& history, std::string_view origin,
                                             std::string_view area, uint64_t fingerprint);

  std::vector<FloodLimit> floods_;
  std::optional<CrossPostLimit> cross_post_;
  // What earlier runs and this one saw, per origin and area and per text;
  // a message costs no allocation once its origin, area and text are known.
  StringInterner origin_areas_;    // origin '\0' area, for the second Decide
  std::string key_;                // the origin '\0' area being asked about
  std::vector<int64_t> this_run_;  // per origin and area
  std::vector<int64_t> earlier_;   // per origin and area, one per FLOODLIMIT line; -1 until asked
  StringInterner areas_;
  U64Map texts_;
  std::vector<std::vector<uint32_t>> many_areas_;  // in the order the text came into them
};

}  // namespace js
