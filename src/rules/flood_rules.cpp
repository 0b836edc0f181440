/*
 * Turns the FLOODLIMIT and CROSSPOST lines of a configuration into parsed limits, each tagged with
 * its line number, and reports a line that does not parse instead of stopping.
 */
#include "rules/flood_rules.h"

#include <algorithm>
#include <string>

namespace js {

int64_t FloodRules::LongestWindowHours() const {
  // Floods of 24 and 72 hours with a cross-post limit of 48 give 72.
  int64_t longest = cross_post ? cross_post->hours : 0;
  for (const FloodLimit& flood : floods) longest = std::max(longest, flood.hours);
  return longest;
}

FloodRules ReadFloodRules(const Configuration& config, std::vector<ConfigProblem>* problems) {
  FloodRules rules;
  for (const TextRule& line : config.flood_limit) {
    std::optional<FloodLimit> flood = ParseFloodLimit(line.written);
    if (!flood) {
      problems->push_back({line.line,
                           "FLOODLIMIT needs <n> <hours> [area mask] (n at least 1, hours 1 to "
                           "8760): line dropped"});
      continue;
    }
    flood->config_line = line.line;
    rules.floods.push_back(std::move(*flood));
  }
  for (const TextRule& line : config.cross_post) {
    std::optional<CrossPostLimit> cross_post = ParseCrossPostLimit(line.written);
    if (!cross_post) {
      problems->push_back(
          {line.line, "CROSSPOST needs <n> <hours> (n at least 1, hours 1 to 8760): line dropped"});
      continue;
    }
    cross_post->config_line = line.line;
    // Reached only after a successful parse, so a bad later line leaves an earlier good limit in
    // place.
    rules.cross_post = std::move(*cross_post);
  }
  return rules;
}

}  // namespace js
