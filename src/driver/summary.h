#pragma once

#include <string>
#include <vector>

#include "platform/host.h"
#include "run/run_counters.h"
#include "run/run_record.h"
#include "support/clock.h"

namespace js {

// The statistics block lines (without the time prefix); empty when no
// packet was counted.
std::vector<std::string> SummaryLines(const RunCounters& counters, int32_t seconds_used);

// Writes the block through LogLine with the report flag on.
// The seconds are those of stopwatch 1 (the run since its log opened).
void PrintSummary(Host& host, Stopwatches& stopwatches, RunRecord& record);

}  // namespace js
