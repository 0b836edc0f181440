// The statistics JUNKSIFT.DB keeps, as text for the operator: no line is
// wider than 80 columns.
//
// StatsReport, for the last `days` days (today and the days before it;
// days run from midnight to midnight at utc_offset seconds east of UTC):
//   - a table: per day the messages seen, removed by each rule kind (name,
//     text, address, flood, cross-post) and kept, and a total;
//   - a bar chart of the removals per day;
//   - the top 10 rules, origin addresses and areas by removals.
// RunTopReport: the top 5 origin addresses and rules of one run's
// removals, the block of that run's report; nothing when it removed none.
//
// Pure: the rows come from StateStore::RunsSince and RemovalsSince.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run/state_store.h"

namespace js {

constexpr int kStatsReportWidth = 80;

std::vector<std::string> StatsReport(const std::vector<StoredRun>& runs,
                                     const std::vector<RemovalRecord>& removals, int64_t now,
                                     int days = 7, int64_t utc_offset = 0);

std::vector<std::string> RunTopReport(const std::vector<RemovalRecord>& removals);

// Reads the rows of the last `days` days from the store and makes the
// report of them.
Status LoadStatsReport(StateStore& store, int64_t now, int days, int64_t utc_offset,
                       std::vector<std::string>* lines);

}  // namespace js
