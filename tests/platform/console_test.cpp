// The console on a pipe and on a pseudo-terminal.  Standard streams are
// redirected for the length of a test and put back afterwards.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/host.h"
#include "platform/posix_console.h"
#include "platform/speaker.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

using testing::TempDir;

// Points a standard descriptor elsewhere until destroyed.
class Redirect {
 public:
  Redirect(int target, int fd) : target_(target), saved_(::dup(target)) {
    std::fflush(nullptr);
    ::dup2(fd, target);
  }
  ~Redirect() {
    std::fflush(nullptr);
    ::dup2(saved_, target_);
    ::close(saved_);
  }

 private:
  int target_;
  int saved_;
};

// A pseudo-terminal pair: master for the test, slave as a terminal.
struct Pty {
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  bool ok() const { return slave >= 0; }
  std::string Drain() const {
    std::string s;
    char buf[256];
    pollfd p{master, POLLIN, 0};
    while (::poll(&p, 1, 100) > 0 && (p.revents & POLLIN)) {
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      s.append(buf, static_cast<size_t>(n));
    }
    return s;
  }
  bool Canonical() const {
    termios t{};
    ::tcgetattr(slave, &t);
    return (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0;
  }
  int master = -1;
  int slave = -1;
};

TEST(PosixConsole, PipeGetsPlainTextAndNoKeys) {
  TempDir dir;
  int out = ::open(dir.Path("out").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  int in = ::open("/dev/null", O_RDONLY);  // always "readable" to poll
  {
    Redirect r_out(STDOUT_FILENO, out);
    Redirect r_in(STDIN_FILENO, in);
    PosixConsole console;
    console.SetAttribute(113);
    console.Write("banner");
    console.SetAttribute(3);
    console.WriteLine(" line");
    console.Clear();
    console.BeginKeyPolling();
    EXPECT_FALSE(console.KeyWaiting());
    console.EndKeyPolling();
    Speaker(false).Tone(440, 1);  // no terminal: no bell
    console.Restore();
  }
  ::close(out);
  ::close(in);
  EXPECT_EQ(dir.Read("out"), "banner line\n");
}

TEST(PosixConsole, TerminalGetsColoursAndPolledKeys) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminals";
  ::unsetenv("NO_COLOR");
  {
    Redirect r_out(STDOUT_FILENO, pty.slave);
    Redirect r_in(STDIN_FILENO, pty.slave);
    PosixConsole console;
    console.SetAttribute(113);
    console.Write("B");
    console.SetAttribute(7);
    console.Restore();
    std::string shown = pty.Drain();
    EXPECT_NE(shown.find("\x1b[0;34;47mB\x1b[0m"), std::string::npos) << shown;

    console.BeginKeyPolling();
    EXPECT_FALSE(pty.Canonical());
    EXPECT_FALSE(console.KeyWaiting());
    ASSERT_EQ(::write(pty.master, "x", 1), 1);  // no Enter needed
    pollfd p{pty.slave, POLLIN, 0};
    ::poll(&p, 1, 1000);
    EXPECT_TRUE(console.KeyWaiting());
    EXPECT_TRUE(console.KeyWaiting());  // polled, never read
    console.EndKeyPolling();
    EXPECT_TRUE(pty.Canonical());
    ::tcflush(pty.slave, TCIFLUSH);
  }
}

// The width is the terminal's own, asked anew each time (a window may be
// resized during a run); 80 when the terminal does not say, 0 on a pipe.
TEST(PosixConsole, ScreenWidthIsTheTerminalsOrNoneOnAPipe) {
  TempDir dir;
  int out = ::open(dir.Path("out").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  {
    Redirect r_out(STDOUT_FILENO, out);
    EXPECT_EQ(PosixConsole().ScreenWidth(), 0);
  }
  ::close(out);

  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminals";
  Redirect r_out(STDOUT_FILENO, pty.slave);
  PosixConsole console;
  for (int columns : {132, 40, 0}) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = static_cast<unsigned short>(columns);
    ASSERT_EQ(::ioctl(pty.slave, TIOCSWINSZ, &size), 0);
    EXPECT_EQ(console.ScreenWidth(), columns == 0 ? 80 : columns);
  }
}

TEST(PosixConsole, NoColorTurnsColoursOff) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminals";
  ::setenv("NO_COLOR", "1", 1);
  {
    Redirect r_out(STDOUT_FILENO, pty.slave);
    PosixConsole console;
    console.SetAttribute(11);
    console.Write("plain");
    console.Restore();
  }
  ::unsetenv("NO_COLOR");
  EXPECT_EQ(pty.Drain(), "plain");
}

// A signal during the walk still leaves the terminal as it was found, and
// the process still dies of that signal.
TEST(PosixConsole, SignalRestoresTerminal) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    Pty pty;
    if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminals";
    pid_t pid = ::fork();
    if (pid == 0) {
      ::signal(sig, SIG_DFL);
      ::dup2(pty.slave, STDIN_FILENO);
      ::dup2(pty.slave, STDOUT_FILENO);
      PosixConsole console;
      console.BeginKeyPolling();
      if (console.polling()) ::raise(sig);
      ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig;
    EXPECT_TRUE(pty.Canonical()) << "signal " << sig;
  }
}

// Started in the background from a shell ("junksift ... &"), the program
// leaves the terminal alone instead of being stopped by SIGTTOU when it
// would set the polling mode.
TEST(PosixConsole, BackgroundJobLeavesTerminalAlone) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminals";
  pid_t leader = ::fork();
  if (leader == 0) {
    // A session with the pseudo-terminal as its controlling terminal, its
    // leader in the foreground; the job runs in a group of its own.
    ::setsid();
    if (::ioctl(pty.slave, TIOCSCTTY, 0) != 0) ::_exit(90);
    pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);
      ::dup2(pty.slave, STDIN_FILENO);
      PosixConsole console;
      console.BeginKeyPolling();
      bool key = console.KeyWaiting();
      console.EndKeyPolling();
      ::_exit(!console.polling() && !key ? 0 : 1);
    }
    ::setpgid(job, job);
    int status = 0;
    ::waitpid(job, &status, WUNTRACED);
    if (WIFSTOPPED(status)) {
      ::kill(job, SIGKILL);
      ::_exit(91);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 92);
  }
  ASSERT_EQ(::write(pty.master, "x", 1), 1);  // a key for the foreground
  int status = 0;
  ASSERT_EQ(::waitpid(leader, &status, 0), leader);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(pty.Canonical());
}

// A child started during the walk sees the terminal in its normal mode;
// polling resumes when it ends.  The real host looks at its terminal once,
// so this runs in a freshly started copy of the test program.
TEST(PosixConsole, ChildRunsWithTerminalInNormalMode) {
  Pty pty;
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminals";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::dup2(pty.slave, STDIN_FILENO);
        Host& host = RealHost();
        host.console().BeginKeyPolling();
        ChildResult r =
            host.RunProcess("sh", {"-c", "stty -a | tr ' ;' '\\n\\n' | grep -qx icanon"});
        termios t{};
        ::tcgetattr(STDIN_FILENO, &t);
        bool polling_again = (t.c_lflag & ICANON) == 0;
        host.console().EndKeyPolling();
        ::_exit(r.start_error == kDosOk && r.exit_status == 0 && polling_again ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace js
