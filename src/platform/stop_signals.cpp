#include "platform/stop_signals.h"

#include <signal.h>

#include <cerrno>
#include <csignal>

namespace js {
namespace {

constexpr int kStopSignals[3] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t g_first_signal = 0;
volatile sig_atomic_t g_child_group = 0;
bool g_caught[3] = {false, false, false};
bool g_installed = false;

// Async-signal-safe: stores and kill only.  The kill's errno (ESRCH when
// the child's group has just gone) is put back: the interrupted code may
// be about to read errno of its own call.
void OnStopSignal(int sig) {
  if (g_first_signal == 0) {
    g_first_signal = sig;
    return;
  }
  const int saved_errno = errno;
  if (g_child_group > 0) ::kill(-static_cast<pid_t>(g_child_group), SIGTERM);
  errno = saved_errno;
}

}  // namespace

void CatchStopSignals() {
  if (g_installed) return;
  g_installed = true;
  for (int i = 0; i < 3; ++i) {
    struct sigaction old {};
    ::sigaction(kStopSignals[i], nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction act {};
    act.sa_handler = OnStopSignal;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESTART;
    ::sigaction(kStopSignals[i], &act, nullptr);
    g_caught[i] = true;
  }
}

bool StopSignalCaught(int sig) {
  for (int i = 0; i < 3; ++i) {
    if (kStopSignals[i] == sig) return g_caught[i];
  }
  return false;
}

int FirstStopSignal() { return g_first_signal; }

void SetRunningChildGroup(pid_t group) { g_child_group = static_cast<sig_atomic_t>(group); }

}  // namespace js
