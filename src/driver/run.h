// The run sequence of JUNKSIFT: start-up, the walk over the mail
// directory, and the end sequence.
#pragma once

#include <string>
#include <vector>

#include "platform/host.h"

namespace js {

// Runs the program with its command-line parameters (argv[1..]) and
// returns its exit status (run/run_outcome.h: 0 usage text or all handled,
// 1 usage, 2 configuration, 3 locked, 4 mail left, 128+N signal N).
// A fatal stop returns too, after its line ("Runtime error N at WHERE.")
// and the run's shutdown (driver/fatal_shutdown.h), with its own status.
// Nothing here ends the process.
int RunJunksift(Host& host, const std::vector<std::string>& args);

}  // namespace js
