// Fixed texts of the program's screen: banner, usage, farewell, and the
// check for a mask that the shell has already expanded.
#pragma once

#include <string>
#include <vector>

namespace js {

// The banner line: centred on column 40 and padded to 79 columns.
std::string BannerLine();
std::vector<std::string> UsageLines();
std::vector<std::string> FarewellLines();

// When the operator forgets to quote the mask, the shell hands the program
// every matching name instead.  Returns the lines that explain it, or none
// when the parameters look like a mask and an optional switch: more than
// two parameters, or a second one that is not the switch (see
// IsInboundSwitch) after a name or holding a path, are refused.
std::vector<std::string> ExpandedMaskLines(const std::vector<std::string>& args);

// The line for a mask that names a directory (dir: its full path):
// "! The mask names a directory: did you mean 'DIR/*.*'?"
std::string DirectoryMaskLine(const std::string& dir);

}  // namespace js
