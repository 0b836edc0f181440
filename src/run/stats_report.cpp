/*
 * Turns stored run counts and removal records into report lines for the operator. StatsReport
 * gathers runs into one row per local day, prints the rows as a table and a bar chart, then ranks
 * the removals of the same days; RunTopReport ranks one run's removals alone. Both rank through
 * AddTop, which groups records by a key function, and Top, which orders the groups.
 * LoadStatsReport does the reading and hands the rows to StatsReport.
 */
#include "run/stats_report.h"

#include <algorithm>
#include <map>
#include <utility>

#include "support/civil_time.h"

namespace js {

namespace {

constexpr int kTopRules = 10;
constexpr int kTopOfRun = 5;
constexpr size_t kNumberWidth = 7;  // one column of the table
// "YYYY-MM-DD " then the bar, then the count right-aligned.
constexpr size_t kBarWidth = kStatsReportWidth - 11 - 1 - kNumberWidth;

std::string RightAligned(int64_t value, size_t width) {
  std::string text = std::to_string(value);
  // A number wider than its column is kept whole and pushes the rest of the line right: 42 in
  // width 7 gets five spaces, 12345678 none.
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Cut(std::string text) {
  if (text.size() > static_cast<size_t>(kStatsReportWidth)) text.resize(kStatsReportWidth);
  return text;
}

struct DayRow {
  int64_t seen = 0;
  int64_t removed[kRemovalKindCount] = {};
  int64_t kept = 0;

  int64_t Removed() const {
    int64_t sum = 0;
    for (int64_t n : removed) sum += n;
    return sum;
  }
  void Add(const DayRow& other) {
    seen += other.seen;
    for (int k = 0; k < kRemovalKindCount; ++k) removed[k] += other.removed[k];
    kept += other.kept;
  }
};

std::string TableLine(std::string label, const DayRow& row) {
  // Pads or cuts the label to the ten characters of an ISO date, the width of the header's first
  // column.
  label.resize(10, ' ');
  std::string line = label + RightAligned(row.seen, kNumberWidth + 2);
  for (int64_t n : row.removed) line += RightAligned(n, kNumberWidth + 2);
  return line + RightAligned(row.kept, kNumberWidth + 2);
}

// The `limit` keys with the most removals, most first, then by key.
std::vector<std::pair<std::string, int64_t>> Top(const std::map<std::string, int64_t>& counts,
                                                 int limit) {
  std::vector<std::pair<std::string, int64_t>> top(counts.begin(), counts.end());
  // The map hands over its keys in order and a stable sort keeps that order among equal counts.
  std::stable_sort(top.begin(), top.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  if (top.size() > static_cast<size_t>(limit)) top.resize(static_cast<size_t>(limit));
  return top;
}

std::string RuleKey(const RemovalRecord& removal) {
  // The config line is part of the key, so the same rule text on two lines is counted as two
  // rules.
  return "line " + std::to_string(removal.config_line) + ": " + removal.rule;
}

std::string AreaKey(const RemovalRecord& removal) {
  return removal.area.empty() ? "(netmail)" : removal.area;
}

void AddTop(const char* title, const std::vector<RemovalRecord>& removals,
            std::string (*key)(const RemovalRecord&), int limit, std::vector<std::string>* lines) {
  std::map<std::string, int64_t> counts;
  for (const RemovalRecord& removal : removals) ++counts[key(removal)];
  lines->push_back(title);
  for (const auto& [name, count] : Top(counts, limit)) {
    lines->push_back(Cut(RightAligned(count, kNumberWidth) + "  " + name));
  }
}

std::string OriginKey(const RemovalRecord& removal) {
  return removal.origin;
}

}  // namespace

std::vector<std::string> StatsReport(const std::vector<StoredRun>& runs,
                                     const std::vector<RemovalRecord>& removals, int64_t now,
                                     int days, int64_t utc_offset) {
  // Zero or negative days count as one, which keeps first_day no later than today.
  days = std::max(days, 1);
  // Adding the offset before the division moves midnight to local time: at offset 3600, 23:30 UTC
  // falls on the next day.
  const int64_t today = EpochDay(now + utc_offset);
  const int64_t first_day = today - days + 1;
  std::vector<DayRow> rows(static_cast<size_t>(days));
  for (const StoredRun& run : runs) {
    const int64_t day = EpochDay(run.time + utc_offset);
    // This check also guards the row index below, which must lie in 0 to days - 1.
    if (day < first_day || day > today) continue;
    DayRow& row = rows[static_cast<size_t>(day - first_day)];
    row.seen += run.seen;
    for (int k = 0; k < kRemovalKindCount; ++k) row.removed[k] += run.removed[k];
    row.kept += run.kept;
  }
  std::vector<RemovalRecord> recent;
  for (const RemovalRecord& removal : removals) {
    const int64_t day = EpochDay(removal.time + utc_offset);
    if (day >= first_day && day <= today) recent.push_back(removal);
  }

  std::vector<std::string> lines;
  lines.push_back("Statistics of the last " + std::to_string(days) + " days");
  std::string header = "Day       ";
  // The names between Seen and Kept must follow the order of the removed array, and none may
  // exceed nine characters or the padding count would wrap round.
  for (const char* column : {"Seen", "Name", "Text", "Address", "Flood", "X-post", "Kept"}) {
    const std::string name(column);
    header += std::string(kNumberWidth + 2 - name.size(), ' ') + name;
  }
  lines.push_back(header);
  DayRow total;
  std::vector<std::string> dates;
  for (int i = 0; i < days; ++i) {
    const int64_t day = first_day + i;
    dates.push_back(IsoDate(CivilTimeOf(day * 86400)));
    lines.push_back(TableLine(dates.back(), rows[static_cast<size_t>(i)]));
    total.Add(rows[static_cast<size_t>(i)]);
  }
  lines.push_back(TableLine("Total", total));

  lines.push_back("");
  lines.push_back("Removals per day");
  int64_t most = 0;
  // The busiest day sets the scale. A day with removals makes most positive, so the division below
  // is never by zero.
  for (const DayRow& row : rows) most = std::max(most, row.Removed());
  for (int i = 0; i < days; ++i) {
    const int64_t removed = rows[static_cast<size_t>(i)].Removed();
    size_t bar = 0;
    if (removed > 0) {
      // Rounds to the nearest: with a bar width of 61, 3 removals against a most of 10 give (183 +
      // 5) / 10 = 18 marks. 1 against 200 gives 0, raised to 1 so that the day still shows.
      bar = static_cast<size_t>((removed * static_cast<int64_t>(kBarWidth) + most / 2) / most);
      bar = std::max<size_t>(bar, 1);
    }
    std::string line = dates[static_cast<size_t>(i)] + " " + std::string(bar, '#');
    line += std::string(kBarWidth - bar + 1, ' ') + RightAligned(removed, kNumberWidth);
    lines.push_back(line);
  }

  lines.push_back("");
  AddTop("Top rules by removals", recent, RuleKey, kTopRules, &lines);
  AddTop("Top origin addresses by removals", recent, OriginKey, kTopRules, &lines);
  AddTop("Top areas by removals", recent, AreaKey, kTopRules, &lines);
  return lines;
}

std::vector<std::string> RunTopReport(const std::vector<RemovalRecord>& removals) {
  std::vector<std::string> lines;
  if (removals.empty()) return lines;
  AddTop("Top origin addresses by removals", removals, OriginKey, kTopOfRun, &lines);
  AddTop("Top rules by removals", removals, RuleKey, kTopOfRun, &lines);
  return lines;
}

Status LoadStatsReport(StateStore& store, int64_t now, int days, int64_t utc_offset,
                       std::vector<std::string>* lines) {
  lines->clear();
  // From a day before the first, so that any offset finds all its rows;
  // StatsReport keeps only the days asked for.
  const int64_t since = (EpochDay(now) - std::max(days, 1) - 1) * 86400;
  std::vector<StoredRun> runs;
  std::vector<RemovalRecord> removals;
  Status status = store.RunsSince(since, &runs);
  // The second read is skipped when the first fails, and lines is filled only after both succeed,
  // so a failure leaves it empty.
  if (status.ok()) status = store.RemovalsSince(since, &removals);
  if (status.ok()) *lines = StatsReport(runs, removals, now, days, utc_offset);
  return status;
}

}  // namespace js
