// How a run of JUNKSIFT ends: its exit status.
//
//   0        ran, and every file was handled
//   1        usage: unknown option, bad parameters, a mask the shell
//            expanded, a mask naming a directory
//   2        configuration missing or unreadable (or --check found lines
//            it does not take), home directory missing
//   3        another run holds the lock of the program or mail directory
//   4        ran, but some mail was skipped or left as it was
//   128 + N  stopped by signal N (after the file in hand, with summary and
//            report)
//   N        "Runtime error N at WHERE." (a fatal stop, platform/fatal_stop.h;
//            8 "Out of memory ...", 1 when the swapped-out memory is lost)
//
// Status 4 has one mechanism: every "! " line that means mail was skipped
// or left as it was (busy node, unreadable or unwritable file, failed
// unpack or repack, damaged packet, missing mail or NETMAIL directory, log
// not created ...) is written through RunRecord::MailLeft(line), which
// logs it and records it here.  A new warning of that kind needs nothing
// else.
#pragma once

namespace js {

enum ExitStatus : int {
  kExitOk = 0,
  kExitUsage = 1,
  kExitConfiguration = 2,
  kExitLocked = 3,
  kExitMailLeft = 4,
  kExitSignalBase = 128,
};

class RunOutcome {
 public:
  void MailLeft() { mail_left_ = true; }
  bool mail_left() const { return mail_left_; }

  // The status of a run that reached its end; stop_signal: the signal
  // that ended the walk, or 0.
  int ExitStatus(int stop_signal) const {
    if (stop_signal > 0) return kExitSignalBase + stop_signal;
    return mail_left_ ? kExitMailLeft : kExitOk;
  }

 private:
  bool mail_left_ = false;
};

}  // namespace js
