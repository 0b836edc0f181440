/*
 * Parses the two flood rules and counts echomail messages against them. Decide runs both checks on
 * a message, each adding what this run has seen to what the history reports. Flood counts sit in
 * flat vectors indexed by the caller's number for origin and area; cross-posts are tracked per
 * text as a list of areas in order of arrival. History answers are cached on first use, so one
 * instance has to serve the whole run and its counts only grow.
 */
#include "rules/flood_limits.h"

#include <algorithm>
#include <charconv>

#include "rules/area_mask.h"

namespace js {

namespace {

constexpr int64_t kMaxHours = 8760;

// The words are views into text and must not outlive it.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

std::optional<int64_t> Number(std::string_view word, int64_t max) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word has to be a number: "5x" stops short of the end, "+5" is not accepted by
  // from_chars, and a value too large for int64_t comes back as an error.
  if (error != std::errc() || end != word.data() + word.size() || value < 1 || value > max) {
    return std::nullopt;
  }
  return value;
}

std::string Joined(std::string_view keyword, const std::vector<std::string_view>& words) {
  std::string rule(keyword);
  for (std::string_view word : words) {
    rule += ' ';
    rule += word;
  }
  return rule;
}

std::string Ordinal(size_t n) {
  // 11 to 13 are tested on the last two digits first, so 112 gives "112th" while 21 gives "21st".
  const size_t tens = n % 100, ones = n % 10;
  const char* suffix = tens >= 11 && tens <= 13 ? "th"
                       : ones == 1              ? "st"
                       : ones == 2              ? "nd"
                       : ones == 3              ? "rd"
                                                : "th";
  return std::to_string(n) + suffix;
}

std::string Header(std::string_view keyword, int64_t limit, int64_t hours) {
  return std::string(keyword) + " " + std::to_string(limit) + "/" + std::to_string(hours) + "h: ";
}

}  // namespace

std::optional<FloodLimit> ParseFloodLimit(std::string_view arguments) {
  const std::vector<std::string_view> words = Words(arguments);
  if (words.size() < 2 || words.size() > 3) return std::nullopt;
  const auto limit = Number(words[0], INT32_MAX);
  const auto hours = Number(words[1], kMaxHours);
  if (!limit || !hours) return std::nullopt;
  FloodLimit flood;
  flood.limit = *limit;
  flood.hours = *hours;
  if (words.size() == 3) flood.area_mask = std::string(words[2]);
  // Rebuilt from the words, so runs of blanks shrink to one space; config_line is left at 0 here.
  flood.rule = Joined("FLOODLIMIT", words);
  return flood;
}

std::optional<CrossPostLimit> ParseCrossPostLimit(std::string_view arguments) {
  const std::vector<std::string_view> words = Words(arguments);
  if (words.size() != 2) return std::nullopt;
  const auto limit = Number(words[0], INT32_MAX);
  const auto hours = Number(words[1], kMaxHours);
  if (!limit || !hours) return std::nullopt;
  return CrossPostLimit{*limit, *hours, 0, Joined("CROSSPOST", words)};
}

int64_t FloodDecisions::LongestWindowHours() const {
  int64_t longest = cross_post_ ? cross_post_->hours : 0;
  for (const FloodLimit& flood : floods_) longest = std::max(longest, flood.hours);
  return longest;
}

std::optional<FloodRemoval> FloodDecisions::Decide(FloodHistory& history, std::string_view origin,
                                                   std::string_view area, uint32_t origin_area,
                                                   std::optional<uint64_t> fingerprint) {
  if (area.empty()) return std::nullopt;
  // Both rules count the message whatever the other decides.
  std::optional<FloodRemoval> flood = CheckFloods(history, origin, area, origin_area);
  std::optional<FloodRemoval> cross_post;
  if (fingerprint) cross_post = CheckCrossPost(history, origin, area, *fingerprint);
  // When both rules hit, the flood removal is the one reported.
  return flood ? flood : cross_post;
}

std::optional<FloodRemoval> FloodDecisions::CheckFloods(FloodHistory& history,
                                                        std::string_view origin,
                                                        std::string_view area,
                                                        uint32_t origin_area) {
  if (floods_.empty()) return std::nullopt;
  const uint32_t id = origin_area;
  // earlier_ holds one row per number and one column per FLOODLIMIT line. With 2 lines, number 3
  // needs 4 counts and 8 slots, and its second line is slot 3 * 2 + 1 = 7. Rows keep their place
  // as the vector grows because the row width never changes.
  if (id >= this_run_.size()) {  // numbers come in any order
    this_run_.resize(size_t{id} + 1, 0);
    earlier_.resize((size_t{id} + 1) * floods_.size(), -1);
  }
  // Counted once per message, ahead of the masks, so all lines share the same count.
  const int64_t this_run = ++this_run_[id];
  for (size_t i = 0; i < floods_.size(); ++i) {
    const FloodLimit& flood = floods_[i];
    if (!flood.area_mask.empty() && !AreaMaskMatches(flood.area_mask, area)) continue;
    // Asked at the first message of this origin and area (the mask looks
    // at the area only), before any of this run's could have been stored.
    int64_t& earlier = earlier_[id * floods_.size() + i];
    // 0 is a real answer, hence -1 as the mark for not asked.
    if (earlier < 0) earlier = history.FromOrigin(origin, area, flood.hours);
    const int64_t posted = earlier + this_run;
    // With a limit of 20 and 18 earlier messages, this run's second one makes 20 and passes, and
    // the third makes 21 and is removed.
    if (posted <= flood.limit) continue;
    // Leaving early skips the history question for later lines. They never need it for this pair:
    // its counts only grow, so this line stays exceeded.
    return FloodRemoval{FloodRemoval::Kind::kFlood, flood.config_line, flood.rule,
                        Header("FLOODLIMIT", flood.limit, flood.hours) + std::string(origin) +
                            " posted " + std::to_string(posted) + " in " + std::string(area)};
  }
  return std::nullopt;
}

std::optional<FloodRemoval> FloodDecisions::CheckCrossPost(FloodHistory& history,
                                                           std::string_view origin,
                                                           std::string_view area,
                                                           uint64_t fingerprint) {
  if (!cross_post_) return std::nullopt;
  const uint32_t id = areas_.Intern(area);
  // A new text starts with this area's bare number as its value, which is already right if the
  // history knows no area for it. The top bit marks a list instead, so area numbers must stay
  // below 2^31.
  auto [value, first] = texts_.FindOrAdd(fingerprint, id);
  if (first) {
    const std::vector<std::string> earlier = history.AreasOfText(fingerprint, cross_post_->hours);
    if (earlier.empty()) return std::nullopt;  // the text's first area keeps it
    std::vector<uint32_t> ids;
    ids.reserve(earlier.size() + 1);
    // Earlier areas go in first and in order, so they take the low places and this run's areas
    // queue behind them.
    for (const std::string& name : earlier) ids.push_back(areas_.Intern(name));
    *value = kManyAreas | static_cast<uint32_t>(many_areas_.size());
    many_areas_.push_back(std::move(ids));
  } else if ((*value & kManyAreas) == 0) {
    if (*value == id) return std::nullopt;  // again in its one area
    // The single area becomes place 1 of a new list, and has to be copied before the value is
    // overwritten with the list's index.
    many_areas_.push_back({*value});
    *value = kManyAreas | static_cast<uint32_t>(many_areas_.size() - 1);
  }
  // Taken only after the pushes above, which may move the lists in memory.
  std::vector<uint32_t>& areas = many_areas_[*value & ~kManyAreas];
  auto at = std::find(areas.begin(), areas.end(), id);
  if (at == areas.end()) at = areas.insert(areas.end(), id);
  const size_t place = static_cast<size_t>(at - areas.begin()) + 1;
  // Places are fixed on arrival. With a limit of 3, the fourth area is removed each time, while a
  // repeat in the first is still place 1 and passes.
  if (place <= static_cast<size_t>(cross_post_->limit)) return std::nullopt;
  return FloodRemoval{FloodRemoval::Kind::kCrossPost, cross_post_->config_line, cross_post_->rule,
                      Header("CROSSPOST", cross_post_->limit, cross_post_->hours) +
                          std::string(origin) + " posted the same text in " +
                          std::to_string(areas.size()) + " areas, " + std::string(area) + " the " +
                          Ordinal(place)};
}

}  // namespace js
