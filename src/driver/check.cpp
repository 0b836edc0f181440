/*
 * Turns the problems found while reading a configuration, together with the filled rule tables,
 * into finished text lines, and leaves showing them and choosing the exit status to the caller.
 */
#include "driver/check.h"

#include <string_view>

#include "config/config_keywords.h"
#include "support/number_text.h"
#include "support/text_layout.h"

namespace js {

namespace {

// Both numbers are narrowed to 32 bits for the number helpers, so count and capacity must fit
// there.
std::string TableLine(std::string_view keyword, size_t count, size_t capacity) {
  return PadRight(keyword, 12) + RightAlignNumber(static_cast<int32_t>(count), 5) + " of " +
         NumberText(static_cast<int32_t>(capacity));
}

}  // namespace

std::vector<std::string> CheckReportLines(const std::string& path,
                                          const std::vector<ConfigProblem>& problems,
                                          const Configuration& config) {
  std::vector<std::string> lines;
  for (const ConfigProblem& problem : problems) {
    lines.push_back(path + ":" + std::to_string(problem.line) + ": " + problem.why);
  }
  for (const KeywordRow& row : ConfigKeywords()) {
    if (IsRuleTable(row))
      lines.push_back(TableLine(row.keyword, RuleCount(row, config), row.capacity));
  }
  const int not_taken = LinesNotTaken(problems);
  lines.push_back(not_taken == 0
                      ? path + ": every line taken"
                      : path + ": " + std::to_string(not_taken) + " line" +
                            (not_taken == 1 ? "" : "s") + " not taken as written");
  return lines;
}

std::string NotTakenLine(int lines) {
  return "! " + std::to_string(lines) + " configuration lines not taken; see junksift --check";
}

}  // namespace js
