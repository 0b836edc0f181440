#pragma once

#include <string>
#include <vector>

#include "run/run_context.h"
#include "run/run_counters.h"

namespace js {

// The statistics block lines (without the time prefix); empty when no
// packet was counted.
std::vector<std::string> SummaryLines(const RunCounters& counters, int32_t seconds_used);

// Writes the block through LogLine with the report flag on.
void PrintSummary(RunContext& ctx);

}  // namespace js
