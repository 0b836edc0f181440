// What a run tells and counts as it goes: the operator output (screen,
// log, report), the counters of the summary, the outcome that becomes the
// exit status, where the time goes, and whether the speaker's alarm has
// sounded.  One per run, passed to what writes lines or counts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "rules/return_guard.h"
#include "run/output.h"
#include "run/run_counters.h"
#include "run/run_outcome.h"
#include "support/phase_clock.h"

namespace js {

class RunStore;

struct RunRecord {
  explicit RunRecord(Host& host) : output(host) {}
  RunRecord(const RunRecord&) = delete;
  RunRecord& operator=(const RunRecord&) = delete;

  // Logs a "! " line that says some mail was skipped or left as it was,
  // and makes the run end with exit status 4 (see run/run_outcome.h).
  // report: the line goes to REPORT.TXT as well.
  void MailLeft(std::string_view line, bool report = false) {
    output.LogLine(report, line);
    outcome.MailLeft();
  }

  Output output;
  RunCounters counters;
  RunOutcome outcome;
  // Where the run's time goes; on only when JUNKSIFT_PHASES is set.
  PhaseClock phases;
  bool alarm_sounded = false;  // the first removal's sweep was played
  // Which removed netmails may be answered, and how many each node had in
  // this run; made at the run's first return.
  std::unique_ptr<ReturnGuard> return_guard;
  // JUNKSIFT.DB's side of the run (run/run_store.h): the flood rules and
  // the rows of the statistics; owned by the run sequence, null without.
  RunStore* store = nullptr;
};

// "! Packet left as it is[, N messages stay in it] (<reason>): PATH".
std::string LeftAsItIsLine(const Status& why, const std::string& packet_path, int32_t staying = 0);

// The fatal stop for a file of the program's own (spam archive, scripts,
// report, returned netmail): logs "! Cannot write FILE: <reason>" and
// returns the stop "Runtime error N at WHERE." with N from status, for the
// caller to pass up at once.
FatalStop CannotWriteStop(Output& output, const Status& status, std::string_view where,
                          std::string_view file);

}  // namespace js
