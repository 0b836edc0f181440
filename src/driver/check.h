// What `junksift --check` shows about a configuration file, and the one
// warning line a run writes when the file has lines not taken as written.
// Pure text work.
#pragma once

#include <string>
#include <vector>

#include "config/config.h"
#include "config/config_reader.h"

namespace js {

// "PATH:LINE: why" for every problem, then one line per rule table with
// its count and capacity (in the order of the keyword table), then a
// closing line.
std::vector<std::string> CheckReportLines(const std::string& path,
                                          const std::vector<ConfigProblem>& problems,
                                          const Configuration& config);

// "! N configuration lines not taken; see junksift --check"
std::string NotTakenLine(int lines);

}  // namespace js
