#include "platform/posix_console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/stop_signals.h"

namespace js {
namespace {

// What a signal handler needs to put the terminal back.  This is process
// state by nature (there is one terminal and one set of signal handlers),
// so it lives here rather than in the console object.
struct TerminalState {
  termios saved{};
  volatile sig_atomic_t raw_active = 0;
  volatile sig_atomic_t colour_dirty = 0;
  struct sigaction old_actions[3]{};
  bool handlers_installed[3] = {false, false, false};
};
TerminalState g_terminal;

constexpr int kRestoreSignals[3] = {SIGINT, SIGTERM, SIGHUP};
constexpr char kNormalColour[] = "\x1b[0m";
// A terminal that does not say how wide it is counts as the PC screen.
constexpr int kUnknownScreenWidth = 80;

// Puts the saved mode back.  SIGTTOU is held meanwhile: a job moved to
// the background would otherwise be stopped by its own restore.
// Async-signal-safe.
void RestoreSavedMode() {
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &ttou, &old);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &g_terminal.saved);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Async-signal-safe: only the mode restore and write.
void RestoreTerminalNow() {
  if (g_terminal.raw_active) {
    RestoreSavedMode();
    g_terminal.raw_active = 0;
  }
  if (g_terminal.colour_dirty) {
    ssize_t ignored = ::write(STDOUT_FILENO, kNormalColour, sizeof kNormalColour - 1);
    (void)ignored;
    g_terminal.colour_dirty = 0;
  }
}

void RestoreAndReraise(int sig) {
  RestoreTerminalNow();
  // With the default action back, the signal (blocked while this handler
  // runs) ends the process as it would have without us.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void InstallSignalHandlers() {
  for (int i = 0; i < 3; ++i) {
    struct sigaction old {};
    ::sigaction(kRestoreSignals[i], nullptr, &old);
    // A signal the caller ignores (nohup) stays ignored; one caught as a
    // request to stop ends the run normally, which restores the terminal.
    if (old.sa_handler == SIG_IGN || StopSignalCaught(kRestoreSignals[i])) continue;
    struct sigaction act {};
    act.sa_handler = RestoreAndReraise;
    sigemptyset(&act.sa_mask);
    ::sigaction(kRestoreSignals[i], &act, &g_terminal.old_actions[i]);
    g_terminal.handlers_installed[i] = true;
  }
}

void RemoveSignalHandlers() {
  for (int i = 0; i < 3; ++i) {
    if (!g_terminal.handlers_installed[i]) continue;
    ::sigaction(kRestoreSignals[i], &g_terminal.old_actions[i], nullptr);
    g_terminal.handlers_installed[i] = false;
  }
}

// Keys typed on the terminal belong to its foreground job.  A job started
// in the background ("junksift ... &") neither polls them nor touches the
// terminal's mode (which would stop it with SIGTTOU).  A terminal that is
// not our controlling one cannot tell; it counts as ours.
bool InForeground() {
  pid_t foreground = ::tcgetpgrp(STDIN_FILENO);
  return foreground < 0 || foreground == ::getpgrp();
}

bool NoColourAsked() {
  const char* v = std::getenv("NO_COLOR");
  return v != nullptr && v[0] != '\0';
}

void WriteStream(FILE* stream, std::string_view text) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

std::string AnsiForAttribute(int attribute) {
  // PC colour order (black, blue, green, cyan, red, magenta, brown, grey)
  // to ANSI order (black, red, green, yellow, blue, magenta, cyan, white).
  static constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int fg = attribute & 0x0F;
  int bg = (attribute >> 4) & 0x07;
  if (fg == 7 && bg == 0) return kNormalColour;
  std::string s = "\x1b[0;";
  s += std::to_string((fg >= 8 ? 90 : 30) + kPcToAnsi[fg & 7]);
  if (bg != 0) {
    s += ';';
    s += std::to_string(40 + kPcToAnsi[bg]);
  }
  s += "m";
  return s;
}

PosixConsole::PosixConsole()
    : stdout_tty_(::isatty(STDOUT_FILENO) == 1),
      stdin_tty_(::isatty(STDIN_FILENO) == 1),
      colour_(stdout_tty_ && !NoColourAsked()) {}

void PosixConsole::SetAttribute(int attribute) {
  if (!colour_ || quiet_) return;
  WriteStream(stdout, AnsiForAttribute(attribute));
  g_terminal.colour_dirty = (attribute & 0x7F) != 7;
}

void PosixConsole::Write(std::string_view text) {
  if (!quiet_) WriteStream(stdout, text);
}

void PosixConsole::WriteLine(std::string_view text) {
  if (quiet_) return;
  WriteStream(stdout, text);
  std::fputc('\n', stdout);
}

// Standard output is flushed first so that both streams sent to one log
// keep their order.
void PosixConsole::WriteError(std::string_view text) {
  std::fflush(stdout);
  WriteStream(stderr, text);
  std::fflush(stderr);
}

void PosixConsole::Clear() {
  if (stdout_tty_ && !quiet_) WriteStream(stdout, "\x1b[H\x1b[2J");
}

bool PosixConsole::KeyWaiting() {
  if (!stdin_tty_ || !InForeground()) return false;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

bool PosixConsole::ErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

// Asked on every call: the operator may resize the window during a run.
int PosixConsole::ScreenWidth() {
  if (!stdout_tty_) return 0;
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kUnknownScreenWidth;
}

void PosixConsole::BeginKeyPolling() {
  if (!stdin_tty_ || g_terminal.raw_active || !InForeground()) return;
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
  g_terminal.saved = saved;
  InstallSignalHandlers();
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  g_terminal.raw_active = 1;
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
    g_terminal.raw_active = 0;
    RemoveSignalHandlers();
  }
}

void PosixConsole::EndKeyPolling() {
  if (!g_terminal.raw_active) return;
  RestoreSavedMode();
  g_terminal.raw_active = 0;
  RemoveSignalHandlers();
}

bool PosixConsole::polling() const { return g_terminal.raw_active != 0; }

void PosixConsole::Restore() {
  EndKeyPolling();
  if (g_terminal.colour_dirty) {
    WriteStream(stdout, kNormalColour);
    g_terminal.colour_dirty = 0;
  }
  std::fflush(stdout);
  std::fflush(stderr);
}

}  // namespace js
