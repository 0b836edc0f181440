// Children on the real host: the status word, start errors, arguments and
// Ctrl-C handling.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include "platform/host.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

using testing::TempDir;

TEST(HostRunProcess, StatusWordAndStartErrors) {
  TempDir dir;
  dir.Write("script.sh", "#!/bin/sh\nexit 0\n");  // not executable
  const struct {
    std::string program;
    std::vector<std::string> args;
    DosError start_error;
    uint16_t exit_status;
  } cases[] = {
      {"sh", {"-c", "exit 0"}, kDosOk, 0x0000},
      {"sh", {"-c", "exit 3"}, kDosOk, 0x0003},
      {"sh", {"-c", "exit 255"}, kDosOk, 0x00FF},
      {"sh", {"-c", "kill -INT $$"}, kDosOk, 0x0100},   // Ctrl-C
      {"sh", {"-c", "kill -TERM $$"}, kDosOk, 0x0200},  // any other signal
      {"sh", {"-c", "kill -KILL $$"}, kDosOk, 0x0200},
      {"/bin/sh", {"-c", "exit 7"}, kDosOk, 0x0007},  // a path, not searched
      {"no-such-archiver-here", {}, kDosFileNotFound, 0},
      {dir.Path("none/prog"), {}, kDosFileNotFound, 0},
      {dir.Path("script.sh"), {}, kDosAccessDenied, 0},
      {dir.path(), {}, kDosAccessDenied, 0},
  };
  for (const auto& c : cases) {
    ChildResult r = RealHost().RunProcess(c.program, c.args);
    EXPECT_EQ(r.start_error, c.start_error) << c.program << " " << (c.args.empty() ? "" : c.args[1]);
    EXPECT_EQ(r.exit_status, c.exit_status) << c.program << " " << (c.args.empty() ? "" : c.args[1]);
  }
}

TEST(HostRunProcess, ArgumentsArriveVerbatim) {
  TempDir dir;
  dir.Write("x.pkt", "");
  const std::string out = dir.Path("args");
  ChildResult r = RealHost().RunProcess(
      "sh", {"-c", "cd \"$1\" && shift && printf '[%s]' \"$@\" > args", "sh", dir.path(), "a b",
             "*.PKT", "*.pkt", "'q' $HOME ;x"});
  ASSERT_EQ(r.start_error, kDosOk);
  ASSERT_EQ(r.exit_status, 0);
  EXPECT_EQ(dir.Read("args"), "[a b][*.PKT][*.pkt]['q' $HOME ;x]");
}

// Without stop signals caught, the parent ignores SIGINT while it waits
// (a kill of the parent here would end the test run), and a child started
// while SIGINT is blocked still gets it.
TEST(HostRunProcess, SigintWhileWaitingDoesNotEndTheParent) {
  Host& host = RealHost();
  struct sigaction before {}, after {};
  ::sigaction(SIGINT, nullptr, &before);
  ChildResult r = host.RunProcess("sh", {"-c", "kill -INT $PPID; exit 4"});
  EXPECT_EQ(r.exit_status, 4);
  ::sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);  // put back after the wait

  host.SetBreakChecking(false);
  r = host.RunProcess("sh", {"-c", "kill -INT $$; exit 0"});
  host.SetBreakChecking(true);
  EXPECT_EQ(r.exit_status, 0x0100);
}

// A Ctrl-C at the terminal goes to our process group, not to the child's:
// with stop signals caught it is remembered and the archiver runs to its
// end; a second one ends the child (SIGTERM to its group).
TEST(HostRunProcess, CtrlCStopsTheRunNotTheArchiver) {
  EXPECT_EXIT(
      {
        ::setpgid(0, 0);  // a group of our own, away from the test runner
        Host& host = RealHost();
        host.CatchStopSignals();
        const std::string ctrl_c = "kill -INT -" + std::to_string(::getpgrp());
        // Field 5 of /proc/PID/stat is the process group: not ours.
        ChildResult once = host.RunProcess(
            "sh", {"-c", ctrl_c + "; sleep 0.2; test $(cut -d' ' -f5 /proc/$$/stat) != " +
                             std::to_string(::getpgrp()) + " && exit 4"});
        ChildResult twice =
            host.RunProcess("sh", {"-c", ctrl_c + "; sleep 0.2; exec sleep 5"});
        const bool ok = once.exit_status == 4 && host.StopSignal() == SIGINT &&
                        twice.exit_status == 0x0200;
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace js
