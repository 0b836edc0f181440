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
void KeepRest(RunContext& ctx, const std::vector<PacketFiling>& filings,
              const std::vector<std::string>& not_delivered, const std::string& line) {
  FiledSpam withdraw;
  for (const PacketFiling& f : filings) {
    if (!Contains(not_delivered, f.name)) continue;
    int32_t removed = f.filed.removed;
    for (const std::string& spam : f.filed.paths) {
      // Withdrawn already when its packet stayed as it was.
      if (Contains(ctx.filed_in_file.paths, spam)) withdraw.paths.push_back(spam);
    }
    if (withdraw.paths.empty()) removed = 0;
    withdraw.removed += removed;
  }
  ctx.Withdraw(withdraw, line);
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
  added.removed = std::max(0, now.removed - before.removed);
  return added;
}

int RemoveDeliveredPackets(RunContext& ctx, const std::string& path, const FileInfo& id) {
  int removed = 0;
  for (const std::string& name : ctx.handover_journal.Delivered(path, id)) {
    if (ctx.host.DeleteFile(ctx.work_dir + name).ok()) ++removed;
  }
  if (removed > 0) {
    ctx.output.LogLine(false, "* " + NumberText(removed) +
                                  " PKT of this bundle went to inbound before, not again: " + path);
  }
  return removed;
}

bool HandOverBundle(RunContext& ctx, const std::string& path, const FileInfo& id,
                    const std::vector<PacketFiling>& filings) {
  Host& host = ctx.host;
  std::vector<DirEntry> packets;
  if (!host.FindFiles(ctx.work_dir, "*.PKT", kAttrArchive, &packets).ok()) {
    ctx.Withdraw(ctx.filed_in_file, WorkUnreadableLine(path));
    return true;
  }
  std::vector<std::string> names;
  for (const DirEntry& p : packets) names.push_back(p.name);
  if (!names.empty() && !InboundReachable(ctx, ctx.work_dir)) return false;

  // 1. and 2.
  if (Status status = host.SyncFileSystem(ctx.work_dir); !status.ok()) {
    ctx.Withdraw(ctx.filed_in_file, CannotSyncLine(status, ctx.work_dir, path));
    return true;
  }
  if (!names.empty()) {
    if (Status status = ctx.handover_journal.Begin(host, path, id, names); !status.ok()) {
      ctx.Withdraw(ctx.filed_in_file, "! Cannot write " + ctx.handover_journal.path() + " (" +
                                          ReasonText(status) + "), bundle kept: " + path);
      return true;
    }
  }
  // 3.
  std::vector<std::string> not_delivered;
  for (const std::string& name : names) {
    const bool delivered = MoveToInbound(ctx, ctx.work_dir + name);
    ctx.handover_journal.Moved(name, delivered);
    if (!delivered) not_delivered.push_back(name);
  }
  // 4.
  if (!names.empty() && names.size() > not_delivered.size()) {
    if (Status status = host.SyncFileSystem(ctx.config.inbound_dir); !status.ok()) {
      KeepRest(ctx, filings, not_delivered, CannotSyncLine(status, ctx.config.inbound_dir, path));
      return true;
    }
  }
  if (!not_delivered.empty()) {
    KeepRest(ctx, filings, not_delivered,
             KeptInWorkLine(static_cast<int>(not_delivered.size()), path));
    return true;
  }
  // 5. and 6.
  if (!host.DeleteFile(path).ok()) {
    ctx.MailLeft("Could not delete " + path, /*report=*/true);
    return true;
  }
  if (Status status = host.SyncFileSystem(DirectoryPart(path)); !status.ok()) {
    ctx.MailLeft(CannotSyncLine(status, DirectoryPart(path), path), /*report=*/true);
    return true;
  }
  ctx.handover_journal.Finish(host, path, id);
  return true;
}

}  // namespace js
