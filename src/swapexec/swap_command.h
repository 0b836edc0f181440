// How SwapExec turns its one command line into a program and arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace js {

struct SwapCommand {
  std::string program;             // path or name, looked up as the host does
  std::vector<std::string> args;   // argv[1..]
};

// Splits the line at its first blank: the program path before it, the
// parameter text from the blank on.  The parameter text of a command
// processor call, " /C command" ("/c" too), becomes {"-c", "command"}: the
// POSIX command processor's form, with the command handed over whole and
// unchanged.  Any other parameter text is split into words at blanks.  A
// line without a blank is all program path, without arguments.
//
// Nothing is cut: the DOS limits on a program path and a command tail
// (63/127 characters) would make a host path name a different file.
SwapCommand SplitSwapCommand(std::string_view command_line);

}  // namespace js
