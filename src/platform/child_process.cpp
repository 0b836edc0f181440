#include "platform/child_process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform/errno_map.h"
#include "platform/stop_signals.h"

namespace js {
namespace {

// Signals whose disposition a child must not inherit from us.
constexpr int kResetSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD};

// The program runs in a process group of its own: the terminal's Ctrl-C
// goes to the foreground group, this program, which ends its walk after
// the bundle in hand instead of leaving it half unpacked.  Not in the
// terminal's foreground, the program would be stopped when it reads or
// writes the terminal; with SIGTTIN and SIGTTOU ignored a read fails
// instead, and output goes through.
[[noreturn]] void ExecProgram(int report_fd, char* const* argv, int null_fd) {
  if (null_fd >= 0) ::dup2(null_fd, STDOUT_FILENO);
  for (int sig : kResetSignals) ::signal(sig, SIG_DFL);
  ::signal(SIGTTIN, SIG_IGN);
  ::signal(SIGTTOU, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execvp(argv[0], argv);
  int err = errno;
  ssize_t ignored = ::write(report_fd, &err, sizeof err);
  (void)ignored;
  ::_exit(127);
}

// Kills the guard's whole group: the program and whatever it started.
void KillOwnGroup(int) {
  ::kill(0, SIGKILL);
}

// The direct child is a guard that leads the group, starts the program in
// it and waits for it.  The program ends with this program, however it
// ends: a kill -9 of the run must not leave an archiver (nor what the
// command processor started for it) writing into the work directory that
// the next run clears.  The kernel tells the guard when its parent goes
// (a parent gone before the request took effect shows as a changed parent
// process id), and the guard then kills its group.  The guard ignores the
// stop signals that reach the group, and ends as the program ended: with
// its exit code, or by the signal that ended it.  Only async-signal-safe
// calls: the parent may have other threads.
[[noreturn]] void GuardChild(int report_fd, char* const* argv, int null_fd, pid_t parent) {
  ::setpgid(0, 0);
  struct sigaction on_parent_death {};
  on_parent_death.sa_handler = KillOwnGroup;
  sigemptyset(&on_parent_death.sa_mask);
  ::sigaction(SIGUSR1, &on_parent_death, nullptr);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::signal(sig, SIG_IGN);
  ::signal(SIGCHLD, SIG_DFL);
  ::prctl(PR_SET_PDEATHSIG, SIGUSR1);
  if (::getppid() != parent) ::_exit(127);
  const pid_t guard = ::getpid();
  const pid_t program = ::fork();
  if (program == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != guard) ::_exit(127);
    ExecProgram(report_fd, argv, null_fd);
  }
  if (program < 0) {
    const int err = ENOMEM;
    ssize_t ignored = ::write(report_fd, &err, sizeof err);
    (void)ignored;
    ::_exit(127);
  }
  ::close(report_fd);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  int wstatus = 0;
  while (::waitpid(program, &wstatus, 0) < 0) {
    if (errno != EINTR) ::_exit(127);
  }
  if (WIFSIGNALED(wstatus)) {
    const int sig = WTERMSIG(wstatus);
    ::prctl(PR_SET_PDEATHSIG, 0);
    ::signal(sig, SIG_DFL);
    ::kill(guard, sig);
    ::_exit(128 + sig);  // a signal that does not end a process by default
  }
  ::_exit(WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 127);
}

uint16_t StatusWord(int wstatus) {
  if (WIFEXITED(wstatus)) return static_cast<uint16_t>(WEXITSTATUS(wstatus) & 0xFF);
  if (WIFSIGNALED(wstatus)) return WTERMSIG(wstatus) == SIGINT ? 0x0100 : 0x0200;
  return 0x0200;
}

DosError StartErrorFromErrno(int err) {
  DosError code = DosCodeFromErrno(err, kDosFileNotFound);
  // Whatever else goes wrong finding the program, the operator is best
  // told that it was not found.
  if (code == kDosFileExists || code == kDosWriteFault || code == kDosNotSameDevice) {
    code = kDosFileNotFound;
  }
  return code;
}

}  // namespace

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     bool quiet_output) {
  ChildResult result;
  if (program.empty()) {
    result.start_error = kDosFileNotFound;
    return result;
  }
  // Built before fork: the child only calls async-signal-safe functions.
  std::vector<std::string> owned;
  owned.reserve(args.size() + 1);
  owned.push_back(program);
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(owned.size() + 1);
  for (auto& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    int err = errno;
    result.start_error =
        (err == EMFILE || err == ENFILE) ? kDosTooManyOpenFiles : kDosNotEnoughMemory;
    return result;
  }

  // SIGINT must not end this program while it waits (unless it is caught
  // as a request to stop: then it is remembered), and SIGCHLD must not be
  // ignored (inherited from whoever started us) or waitpid would never see
  // the child; both dispositions come back afterwards.
  struct sigaction ignore {}, deflt {}, old_int {}, old_chld {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  deflt.sa_handler = SIG_DFL;
  sigemptyset(&deflt.sa_mask);
  ::sigaction(SIGINT, StopSignalCaught(SIGINT) ? nullptr : &ignore, &old_int);
  ::sigaction(SIGCHLD, &deflt, &old_chld);

  // Opened before fork (close-on-exec; dup2 gives the child a plain copy).
  const int null_fd = quiet_output ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
  std::fflush(stdout);
  std::fflush(stderr);
  // A stop signal that arrives before the child's group is recorded waits
  // until it is: a second Ctrl-C must reach even a child that has only
  // just started.  The child clears its mask before exec.
  sigset_t stop_set, old_mask;
  sigemptyset(&stop_set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop_set, sig);
  ::sigprocmask(SIG_BLOCK, &stop_set, &old_mask);
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    GuardChild(report[1], argv.data(), null_fd, parent);
  }
  ::close(report[1]);
  if (null_fd >= 0) ::close(null_fd);
  if (pid > 0) {
    ::setpgid(pid, pid);  // also here: the group exists before any signal
    SetRunningChildGroup(pid);
  }
  ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  if (pid < 0) {
    ::close(report[0]);
    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGCHLD, &old_chld, nullptr);
    result.start_error = kDosNotEnoughMemory;
    return result;
  }

  int exec_errno = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &exec_errno, sizeof exec_errno);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);

  int wstatus = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &wstatus, 0);
  } while (waited < 0 && errno == EINTR);
  SetRunningChildGroup(0);
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGCHLD, &old_chld, nullptr);

  if (n == static_cast<ssize_t>(sizeof exec_errno)) {
    result.start_error = StartErrorFromErrno(exec_errno);
  } else if (waited == pid) {
    result.exit_status = StatusWord(wstatus);
  } else {
    result.exit_status = 0x0200;  // lost track of the child: not a success
  }
  return result;
}

}  // namespace js
