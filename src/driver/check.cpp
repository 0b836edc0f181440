#include "driver/check.h"

#include "support/text.h"

namespace js {

namespace {

std::string TableLine(const char* keyword, size_t count, size_t capacity) {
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
  lines.push_back(TableLine("KILLFROM", config.kill_from.size(), kKillFromCapacity));
  lines.push_back(TableLine("KILLTO", config.kill_to.size(), kKillToCapacity));
  lines.push_back(TableLine("KILLSUBJECT", config.kill_subject.size(), kKillSubjectCapacity));
  lines.push_back(TableLine("AREAKILL", config.area_kill.size(), kAreaKillCapacity));
  lines.push_back(TableLine("KILLKLUDGE", config.kill_kludge.size(), kKillKludgeCapacity));
  lines.push_back(TableLine("KILLTEXT", config.kill_text.size(), kKillTextCapacity));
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
