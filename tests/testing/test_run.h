// The parts of a run that the filter and bundle tests hand to the code
// under test.  A test sets the configuration and the directories as it
// needs them; Settings() builds the run's settings from them as they are
// at the call, so a rule added in between counts.
#pragma once

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "filter/filter_packet.h"
#include "filter/inbound.h"
#include "platform/host.h"
#include "run/busy_flags.h"
#include "run/handover_journal.h"
#include "run/mail_files.h"
#include "run/pending_packets.h"
#include "run/read_ahead.h"
#include "run/run_record.h"
#include "run/run_settings.h"
#include "run/spam_store.h"
#include "testing/temp_dir.h"

namespace js::testing {

class TestRun {
 public:
  explicit TestRun(Host& h) : host(h), record(h), pending(&record.phases) {
    ConnectPendingPackets(pending, host, record, spam);
  }
  TestRun(const TestRun&) = delete;
  TestRun& operator=(const TestRun&) = delete;

  // The settings from the fields below; good until the next call.
  const RunSettings& Settings() {
    RunSettingsBuilder builder;
    builder.SetArgs({"*"});
    builder.SetConfiguration(config);
    builder.SetHomeDir(home_dir);
    builder.SetWorkDir(work_dir);
    builder.SetReturnText(return_text);
    builder.SetMask(mask_dir, "*");
    builder.SetNetmailDirMissing(netmail_dir_missing);
    Status status = builder.Build(&settings_);
    if (!status.ok()) std::abort();  // a test's directory without its "/"
    return *settings_;
  }

  // The home prog/ (with SPAMMED and TMP) and the mail directory mail/ made
  // in dir, and the run's home and work directories pointed at them.
  void LayOutHome(const TempDir& dir) {
    dir.MakeDir("prog/SPAMMED");
    dir.MakeDir("prog/TMP");
    dir.MakeDir("mail");
    home_dir = dir.Path("prog/");
    work_dir = dir.Path("prog/TMP/");
  }

  // Inbound mode as the configuration says at the first use, then as the
  // run switched it.
  InboundHandover& Inbound() {
    if (!inbound_) inbound_.emplace(config);
    return *inbound_;
  }

  // FilterPacket over this run; a removal marks the bundle changed, a
  // fatal stop is kept in stop.
  PacketOutcome Filter(const std::string& packet_name, int archive_type = 0,
                       const std::string& archive_name = "") {
    PacketResult result = FilterPacket(host, Settings(), Inbound(), record, spam, pending,
                                       read_ahead, packet_name, archive_type, archive_name);
    bundle_changed = bundle_changed || result.removed;
    stop = std::move(result.stop);
    return result.outcome;
  }

  Host& host;
  Configuration config;
  std::string home_dir;
  std::string work_dir;
  std::string return_text;
  std::string mask_dir;
  bool netmail_dir_missing = false;

  RunRecord record;
  SpamStore spam;
  PendingPackets pending;
  BusyFlags busy_flags;
  MailFiles mail_files;
  HandoverJournal journal;
  bool bundle_changed = false;  // a packet filtered by Filter() lost messages
  FatalStop stop;               // the last Filter()'s fatal stop, if any

 private:
  std::unique_ptr<const RunSettings> settings_;
  std::optional<InboundHandover> inbound_;

 public:
  // After the settings whose rules its tests read: it ends first.
  ReadAhead read_ahead;
};

}  // namespace js::testing
