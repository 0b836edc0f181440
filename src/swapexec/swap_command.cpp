/*
 * Cuts a command line at its first blank and builds the argument list from the rest, either as a
 * command processor call or as plain words.
 */
#include "swapexec/swap_command.h"

namespace js {

SwapCommand SplitSwapCommand(std::string_view command_line) {
  SwapCommand command;
  size_t blank = command_line.find(' ');
  if (blank == std::string_view::npos) {
    command.program = std::string(command_line);
    return command;
  }
  command.program = std::string(command_line.substr(0, blank));
  std::string_view tail = command_line.substr(blank);  // begins with the blank

  // " /C" followed by a blank or the end: the command processor's switch.
  if (tail.size() >= 3 && tail[1] == '/' && (tail[2] == 'C' || tail[2] == 'c') &&
      (tail.size() == 3 || tail[3] == ' ')) {
    command.args.push_back("-c");
    // " /C dir" gives "dir"; " /C" alone, or with one blank after it, still gives an empty second
    // argument.
    command.args.push_back(tail.size() > 4 ? std::string(tail.substr(4)) : std::string());
    return command;
  }

  size_t pos = 0;
  while (pos < tail.size()) {
    // Runs of blanks yield no empty arguments. " /Cdir" also ends up here, as the single word
    // "/Cdir".
    size_t start = tail.find_first_not_of(' ', pos);
    if (start == std::string_view::npos) break;
    size_t end = tail.find(' ', start);
    if (end == std::string_view::npos) end = tail.size();
    command.args.emplace_back(tail.substr(start, end - start));
    pos = end;
  }
  return command;
}

}  // namespace js
