#include "swapexec/swap_command.h"

#include <gtest/gtest.h>

namespace js {
namespace {

struct SplitCase {
  std::string line;
  std::string program;
  std::vector<std::string> args;
};

TEST(SplitSwapCommand, TurnsTheCommandProcessorCallIntoPosixForm) {
  const std::string long_command = "unzip -o -C '" + std::string(300, 'x') + ".zip' '*.PKT'";
  const SplitCase cases[] = {
      // The command reaches the processor whole: blanks, quotes, and a
      // second "/C" inside it stay as written.
      {"/bin/sh /C unzip -o  'my bundle.mo0' '*.PKT'", "/bin/sh",
       {"-c", "unzip -o  'my bundle.mo0' '*.PKT'"}},
      {"/bin/sh /c arj a x.arj /C", "/bin/sh", {"-c", "arj a x.arj /C"}},
      {"/bin/sh /C", "/bin/sh", {"-c", ""}},
      // Nothing is cut to DOS lengths.
      {"/bin/sh /C " + long_command, "/bin/sh", {"-c", long_command}},
      // Other parameter texts are words.
      {"/usr/bin/prog  -a   b ", "/usr/bin/prog", {"-a", "b"}},
      {"/bin/sh /Cx", "/bin/sh", {"/Cx"}},
      {"/bin/true", "/bin/true", {}},
      {"", "", {}},
  };
  for (const SplitCase& c : cases) {
    SwapCommand got = SplitSwapCommand(c.line);
    EXPECT_EQ(got.program, c.program) << c.line;
    EXPECT_EQ(got.args, c.args) << c.line;
  }
}

}  // namespace
}  // namespace js
