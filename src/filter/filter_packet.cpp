#include "filter/filter_packet.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

#include "filter/handle_match.h"
#include "filter/packet_job.h"
#include "filter/packet_rewrite.h"
#include "filter/spam_archive.h"
#include "ftn/message_reader.h"
#include "rules/rules.h"
#include "run/run_store.h"
#include "support/number_text.h"
#include "support/paths.h"

namespace js {

namespace {

int32_t AddWrapping(int32_t a, int64_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t SizeForDisplay(int64_t size) {
  return static_cast<int32_t>(std::min<int64_t>(size, std::numeric_limits<int32_t>::max()));
}

// Says how far the filter got in a damaged packet; the rest of it stays
// for the tosser to judge.
std::string DamagedPacketLine(const MessageIndex& index, const std::string& packet_name) {
  return "! Damaged PKT-file at offset " + std::to_string(index.damage_offset) + ": filtered " +
         NumberText(static_cast<int32_t>(index.count())) +
         " messages before it, kept the rest as it is: " + FileNamePart(packet_name);
}

// The rule tests of this run.  They only read the run's tables, so they
// may run on the read-ahead's helper thread.
ReadAhead::Tester RunTester(const RunSettings& settings) {
  return [&rules = settings.rules](const PackedMessage& message) {
    return rules.Test(message);
  };
}

// A fatal stop met in the packet: nothing more is done to it.  It stays
// the pending packets' packet in hand, so that the run's shutdown commits
// what was queued before it and withdraws what was filed of it.
PacketResult Stopped(FatalStop stop) {
  PacketResult result;
  result.outcome = PacketOutcome::kStopped;
  result.stop = std::move(stop);
  return result;
}

// The flood keys of this run's messages, made on the helper thread with a
// keying of its own; with address kill rules alone a keyer that keys
// nothing, so that every message comes back to be decided.
ReadAhead::Keyer RunKeyer(const RunSettings& settings, const RunStore* store) {
  if (settings.flood_rules.empty() || store == nullptr) {
    return [](const PackedMessage&, const MatchResult&, PacketZones) {
      return std::optional<FloodKey>();
    };
  }
  std::shared_ptr<FloodKeying> keying = store->NewKeying();
  return [keying](const PackedMessage& message, const MatchResult& match, PacketZones zones) {
    return keying->KeyOf(message, match, zones);
  };
}

}  // namespace

void ReadPacketsAhead(Host& host, const RunSettings& settings, const RunStore* store,
                      ReadAhead& read_ahead, const std::vector<std::string>& packet_names) {
  if (!host.ReadsOnHelperThreads() || packet_names.empty()) return;
  const std::string current = host.CurrentDir();
  std::vector<std::pair<std::string, std::string>> names;
  names.reserve(packet_names.size());
  for (const std::string& name : packet_names) names.emplace_back(name, ExpandPath(current, name));
  // Address kill rules may remove a message no table rule hit, and the
  // flood rules count every message: then every message comes back, to be
  // decided at its packet's turn.
  const bool every_message =
      settings.message_rules.HasAddressKills() || !settings.flood_rules.empty();
  (void)read_ahead.Queue(host, RunTester(settings), names,
                         every_message ? RunKeyer(settings, store) : nullptr);
}

PacketResult FilterPacket(Host& host, const RunSettings& settings, const InboundHandover& inbound,
                          RunRecord& record, SpamStore& spam, PendingPackets& pending,
                          ReadAhead& read_ahead, const std::string& packet_name, int archive_type,
                          const std::string& archive_name) {
  RunCounters& counters = record.counters;
  PacketJob job;
  job.packet_name = packet_name;
  job.archive_type = archive_type;
  job.archive_name = archive_name;
  const std::string packet_path = ExpandPath(host.CurrentDir(), packet_name);

  // Read and write access: a packet we may not change is left as it is.
  PhaseScope phase(record.phases, Phase::kRead);
  Status status = job.bytes.Open(host, packet_name);
  size_t got = 0;
  if (status.ok()) {
    status = job.bytes.Read(0, job.header.bytes.size(), job.header.bytes.data(), &got);
  }
  record.phases.Switch(Phase::kTest);
  // Read, indexed and tested ahead: the matches are known already.
  std::vector<FoundMatch> found;
  const bool tested = status.ok() && read_ahead.Take(packet_name, job.bytes, &job.index, &found);
  if (status.ok() && !tested) status = BuildMessageIndex(job.bytes, &job.index);
  if (!status.ok()) {
    record.MailLeft(LeftAsItIsLine(status, packet_path));
    return {PacketOutcome::kUnreadable};
  }

  const int64_t size = job.bytes.size();
  counters.packet_count = AddWrapping(counters.packet_count, 1);
  counters.packet_bytes = AddWrapping(counters.packet_bytes, size);

  const size_t count = job.index.count();
  record.output.LogLine(false,
                        PacketSummaryLine(packet_name, job.header, static_cast<int32_t>(count),
                                          SizeForDisplay(size)));
  switch (job.index.outcome) {
    case IndexOutcome::kTooMany:
      record.MailLeft("! PKT too big, " + NumberText(static_cast<int32_t>(kMaxPacketMessages)) +
                      "+ messages in PKT-file, skipping");
      return {PacketOutcome::kTooMany};
    case IndexOutcome::kNoMessages:
      record.output.LogLine(false, "! No messages in PKTfile, skipping");
      return {PacketOutcome::kNoMessages};
    case IndexOutcome::kDamaged:
      record.MailLeft(DamagedPacketLine(job.index, packet_name));
      break;
    case IndexOutcome::kOk:
      break;
  }
  counters.message_count = AddWrapping(counters.message_count, static_cast<int64_t>(count));
  job.changed = false;

  pending.BeginPacket(packet_path);
  SpamArchive archive(host, record, spam, pending, settings.home_dir);
  PackedMessage message;
  if (tested) {
    for (const FoundMatch& f : found) {
      // Counted from its key; read again only when something may remove it.
      const std::optional<FloodRemoval> flood = CountForFloodRules(record, f.flood);
      if (!MayBeRemovedAfterAll(settings, f.match, flood)) continue;
      status = ReadPackedMessage(job.bytes, job.index, f.k, &message);
      if (!status.ok()) break;
      FatalStop stop = DecideAndHandle(host, settings, inbound, record, job, archive, f.k, message,
                                       f.match, &flood);
      if (!stop.ok()) return Stopped(std::move(stop));
    }
  } else {
    const ReadAhead::Tester test = RunTester(settings);
    for (size_t k = 1; k <= count && status.ok(); ++k) {
      status = ReadPackedMessage(job.bytes, job.index, k, &message);
      if (!status.ok()) break;
      FatalStop stop =
          DecideAndHandle(host, settings, inbound, record, job, archive, k, message, test(message));
      if (!stop.ok()) return Stopped(std::move(stop));
    }
  }
  if (status.ok() && job.changed) status = RewritePacket(host, settings, record, pending, job);
  job.bytes.Close();
  if (!status.ok()) {
    // The packet stays as it was (disk full, a read error): what was filed
    // of it goes again, and the scripts never hear of it.
    archive.DropEntries();
    const FiledSpam filed = pending.TakeInHand();
    Withdraw(host, record, spam, filed, LeftAsItIsLine(status, packet_path, filed.removed));
    record.output.Flush();
    return {PacketOutcome::kUnreadable};
  }
  if (FatalStop stop = archive.Flush(); !stop.ok()) return Stopped(std::move(stop));
  (void)pending.TakeInHand();  // not rewritten: nothing to go with
  // Only now, with the packet's script entries and index records written,
  // may a full queue start its commit (filter/spam_archive.h).
  if (pending.Full()) {
    if (FatalStop stop = pending.StartCommit(host); !stop.ok()) return Stopped(std::move(stop));
  }
  record.output.Flush();  // the packet's log and report lines in one write each
  return {job.index.outcome == IndexOutcome::kDamaged ? PacketOutcome::kDamaged
                                                      : PacketOutcome::kFiltered,
          job.removed};
}

}  // namespace js
