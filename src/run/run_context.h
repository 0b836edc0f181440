// The state of one run, handed explicitly to every part that needs it:
// host, configuration and rule tables, counters, the large buffers and the
// operator output.  There are no mutable globals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "platform/host.h"
#include "platform/large_block.h"
#include "rules/kill_rules.h"
#include "rules/kill_text_matcher.h"
#include "run/busy_flags.h"
#include "run/handover_journal.h"
#include "run/mail_files.h"
#include "run/output.h"
#include "run/pending_packets.h"
#include "run/read_ahead.h"
#include "run/run_counters.h"
#include "run/run_outcome.h"
#include "run/spam_index.h"
#include "support/clock.h"
#include "support/phase_clock.h"

namespace js {

class SwapEngine;

constexpr size_t kKillTextBlockSize = 62002;
constexpr size_t kPacketBufferSize = 65000;
constexpr size_t kMessageBufferSize = 65000;

// "! Packet left as it is[, N messages stay in it] (<reason>): PATH".
std::string LeftAsItIsLine(const Status& why, const std::string& packet_path,
                           int32_t staying = 0);

struct RunContext {
  explicit RunContext(Host& h);
  RunContext(const RunContext&) = delete;  // handlers hold its address
  RunContext& operator=(const RunContext&) = delete;

  Host& host;
  std::vector<std::string> args;  // command-line parameters, argv[1..]
  Configuration config;
  // A configuration without character sets tests with TestMessage and
  // this matcher, built from config.kill_text; one that names them with
  // kill_rules, built from config.
  KillTextMatcher kill_text_matcher;
  KillRules kill_rules;
  // The walk's coming packets, read and tested on a helper thread.
  // Declared after the tables the tests read, so the helper ends before
  // they go.
  ReadAhead read_ahead;
  RunCounters counters;
  Output output;
  Stopwatches stopwatches;
  // Where the run's time goes; on only when JUNKSIFT_PHASES is set.
  PhaseClock phases;

  std::string home_dir;     // the home directory: absolute, trailing "/"
  std::string work_dir;     // home_dir + "TMP/"; empty when it cannot be entered
  std::string return_text;  // absolute name of JUNKSIFT.TXT
  std::string mask_dir;     // trailing "/"
  std::string mask_pattern;

  // A dry run: the host changes nothing outside the scratch work
  // directory, and the pack command (which would change a bundle) is not
  // run; every line is marked.
  bool dry_run = false;

  int32_t highest_spam_number = 0;
  SpamIndex spam_index;  // what SPAMMED holds, loaded at start-up
  bool netmail_dir_missing = false;  // NETMAIL names no directory (said once)
  bool walk_stopped = false;         // a stop signal ended the walk (said once)
  bool bundle_changed = false;
  bool alarm_sounded = false;
  // The last fallback number taken in the inbound directory; raised to
  // the highest "NNNNNNNN.PKT" there at the run's first fallback
  // (inbound_sequence_scanned).
  int32_t inbound_sequence = 10000000;
  bool inbound_sequence_scanned = false;
  // Which packets of a bundle went to the inbound directory already.
  HandoverJournal handover_journal;

  // Taken once at start-up, given back at the end.
  LargeBlock kill_text_block;  // 62,002 bytes: count + 1000 x (scope, text)
  LargeBlock packet_buffer;    // 65,000 bytes
  LargeBlock message_buffer;   // 65,000 bytes

  SwapEngine* swap_engine = nullptr;  // set by the run sequence

  // Rewritten packets not yet renamed over their originals; committed
  // before anything reads a packet's final content or name.
  PendingPackets pending_packets;

  // The BSO busy flags held for the file in hand.
  BusyFlags busy_flags;

  // The mail files met by the walk, and where symbolic links lead.
  MailFiles mail_files;

  RunOutcome outcome;

  // What the spam archive filed for the mail file in hand (a bare packet,
  // or all packets of a bundle), less what was withdrawn.
  FiledSpam filed_in_file;

  // Logs a "! " line that says some mail was skipped or left as it was,
  // and makes the run end with exit status 4 (see run/run_outcome.h).
  // report: the line goes to REPORT.TXT as well.
  void MailLeft(std::string_view line, bool report = false) {
    output.LogLine(report, line);
    outcome.MailLeft();
  }

  // For mail that stays as it was after its messages were filed (a packet
  // or bundle that could not be rewritten or repacked): the spam copies
  // filed for it are deleted (the messages are still in the mail, and the
  // next run files them again), its removals no longer count, and the
  // line goes to the log and the report (status 4).
  void Withdraw(const FiledSpam& filed, std::string_view line);

  // The fatal stop for a file of the program's own (spam archive, scripts,
  // report, returned netmail, the commit): logs "! Cannot write FILE:
  // <reason>", then "Runtime error N at WHERE." and exit status N.  Queued
  // rewrites are committed on the way out (run/pending_packets.h).
  [[noreturn]] void FatalFileStop(const Status& status, std::string_view where,
                                  std::string_view file);
};

}  // namespace js
