/*
 * Moves the packets found in the work directory to inbound and deletes the bundle only once none
 * is left and the syncs succeeded. A failure before the first move withdraws the bundle's whole
 * filing; after that, only the filings of packets still here. The journal links runs:
 * HandOverBundle writes it, RemoveDeliveredPackets reads it after a later unpack.
 */
#include "bundles/bundle_handover.h"

#include <algorithm>

#include "bundles/bundle_lines.h"
#include "filter/inbound.h"
#include "support/number_text.h"
#include "support/paths.h"

namespace js {

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// The bundle stays: what was filed for the packets still in the work
// directory is withdrawn, with the line.
void KeepRest(Host& host, RunRecord& record, SpamStore& spam,
              const std::vector<PacketFiling>& filings,
              const std::vector<std::string>& not_delivered, const std::string& line) {
  FiledSpam withdraw;
  for (const PacketFiling& f : filings) {
    // Matching is by packet name, so filings must use the names the directory listing gives; a
    // packet without a filing withdraws nothing.
    if (!Contains(not_delivered, f.name)) continue;
    int32_t removed = f.filed.removed;
    for (const std::string& copy : f.filed.paths) {
      // Withdrawn already when its packet stayed as it was.
      if (Contains(spam.filed_in_file.paths, copy)) withdraw.paths.push_back(copy);
    }
    if (withdraw.paths.empty()) removed = 0;
    withdraw.removed += removed;
  }
  Withdraw(host, record, spam, withdraw, line);
}

std::string CannotSyncLine(const Status& status, const std::string& dir, const std::string& path) {
  return "! Cannot sync the file system of " + dir + " (" + ReasonText(status) +
         "), bundle kept: " + path;
}

}  // namespace

FiledSpam FiledSince(const FiledSpam& before, const FiledSpam& now) {
  FiledSpam added;
  for (const std::string& path : now.paths) {
    if (!Contains(before.paths, path)) added.paths.push_back(path);
  }
  // Withdrawals between the two snapshots can lower the count, hence the floor: 3 before and 5 now
  // gives 2, 3 before and 1 now gives 0.
  added.removed = std::max(0, now.removed - before.removed);
  return added;
}

int RemoveDeliveredPackets(Host& host, const RunSettings& settings, Output& output,
                           const HandoverJournal& journal, const std::string& path,
                           const FileInfo& id) {
  int removed = 0;
  for (const std::string& name : journal.Delivered(path, id)) {
    if (host.DeleteFile(settings.work_dir + name).ok()) ++removed;
  }
  if (removed > 0) {
    output.LogLine(false, "* " + NumberText(removed) +
                              " PKT of this bundle went to inbound before, not again: " + path);
  }
  return removed;
}

// True means the bundle is settled, deleted or kept with a line; false comes only from the
// Reachable check, before the journal is written or a packet moved.
bool HandOverBundle(Host& host, const RunSettings& settings, InboundHandover& inbound,
                    RunRecord& record, SpamStore& spam, HandoverJournal& journal,
                    const std::string& path, const FileInfo& id,
                    const std::vector<PacketFiling>& filings) {
  const std::string& work_dir = settings.work_dir;
  std::vector<DirEntry> packets;
  if (!host.FindFiles(work_dir, "*.PKT", kAttrArchive, &packets).ok()) {
    Withdraw(host, record, spam, spam.filed_in_file, WorkUnreadableLine(path));
    return true;
  }
  std::vector<std::string> names;
  for (const DirEntry& p : packets) names.push_back(p.name);
  // A bundle without packets skips this check, the journal entry and the inbound sync, and goes on
  // to deletion.
  if (!names.empty() && !inbound.Reachable(host, record, work_dir)) return false;

  // 1. and 2.
  if (Status status = host.SyncFileSystem(work_dir); !status.ok()) {
    Withdraw(host, record, spam, spam.filed_in_file, CannotSyncLine(status, work_dir, path));
    return true;
  }
  if (!names.empty()) {
    if (Status status = journal.Begin(host, path, id, names); !status.ok()) {
      Withdraw(host, record, spam, spam.filed_in_file,
               "! Cannot write " + journal.path() + " (" + ReasonText(status) +
                   "), bundle kept: " + path);
      return true;
    }
  }
  // 3.
  std::vector<std::string> not_delivered;
  for (const std::string& name : names) {
    // A failed move does not end the loop: later packets still get their turn, and the journal is
    // told either outcome.
    const bool delivered = inbound.MoveToInbound(host, record, work_dir + name);
    journal.Moved(name, delivered);
    if (!delivered) not_delivered.push_back(name);
  }
  // 4.
  if (!names.empty() && names.size() > not_delivered.size()) {
    if (Status status = host.SyncFileSystem(inbound.dir()); !status.ok()) {
      KeepRest(host, record, spam, filings, not_delivered,
               CannotSyncLine(status, inbound.dir(), path));
      return true;
    }
  }
  if (!not_delivered.empty()) {
    KeepRest(host, record, spam, filings, not_delivered,
             KeptInWorkLine(static_cast<int>(not_delivered.size()), path));
    return true;
  }
  // 5. and 6.
  if (!host.DeleteFile(path).ok()) {
    // Nothing is withdrawn from here on: every packet was delivered, so its filed copies stay
    // valid even if the bundle remains.
    record.MailLeft("Could not delete " + path, /*report=*/true);
    return true;
  }
  if (Status status = host.SyncFileSystem(DirectoryPart(path)); !status.ok()) {
    record.MailLeft(CannotSyncLine(status, DirectoryPart(path), path), /*report=*/true);
    return true;
  }
  // Must follow the directory sync: without the entry, a bundle brought back by a power cut would
  // have its packets delivered again.
  journal.Finish(host, path, id);
  return true;
}

}  // namespace js
