// The FLOODLIMIT and CROSSPOST lines of a configuration, read once at
// start-up.  A line whose arguments do not read ("<n> <hours> [area
// mask]", "<n> <hours>": n at least 1, hours 1 to 8760) is left out and
// named in the problems with its line, as the configuration reader names
// lines it does not take.  Of several CROSSPOST lines the last counts.
// Pure: no file access.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "config/config.h"
#include "config/config_reader.h"
#include "rules/flood_limits.h"

namespace js {

struct FloodRules {
  std::vector<FloodLimit> floods;
  std::optional<CrossPostLimit> cross_post;

  bool empty() const { return floods.empty() && !cross_post.has_value(); }
  // The longest window of the lines, in hours (0 without lines).
  int64_t LongestWindowHours() const;
};

FloodRules ReadFloodRules(const Configuration& config, std::vector<ConfigProblem>* problems);

}  // namespace js
