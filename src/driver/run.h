// The run sequence of JUNKSIFT: start-up, the walk over the mail
// directory, and the end sequence.
#pragma once

#include <string>
#include <vector>

#include "platform/host.h"

namespace js {

// Runs the program with its command-line parameters (argv[1..]) and
// returns the exit status the program chose itself (0, or 1 for a mask the
// shell already expanded).  Fatal file errors end the process earlier.
int RunJunksift(Host& host, const std::vector<std::string>& args);

}  // namespace js
