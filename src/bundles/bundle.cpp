#include "bundles/bundle.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "bundles/archive_detect.h"
#include "bundles/archiver_command.h"
#include "bundles/arcmail_name.h"
#include "bundles/bundle_handover.h"
#include "bundles/bundle_lines.h"
#include "bundles/bundle_rebuild.h"
#include "bundles/run_archiver.h"
#include "filter/filter_packet.h"
#include "run/mail_link.h"
#include "run/node_claim.h"
#include "support/paths.h"
#include "support/upper_case.h"

namespace js {

namespace {

// A packet of this size or less holds no message: the 58-byte header and
// the 2-byte terminator.
constexpr int64_t kEmptyPacketSize = 60;

// The plain files "*.PKT" (any case) of the current directory, by name.
// False when the directory cannot be searched (entries then empty).
bool SearchWorkPackets(Host& host, std::vector<DirEntry>* entries) {
  entries->clear();
  if (!host.FindFiles(host.CurrentDir(), "*.PKT", kAttrArchive, entries).ok()) {
    entries->clear();
    return false;
  }
  return true;
}

// Removes every entry of the work directory that keep() does not spare.
// True when all the others went; false without a work directory.
bool RemoveWorkEntries(RunContext& ctx, const std::function<bool(const DirEntry&)>& keep) {
  if (ctx.work_dir.empty()) return false;
  std::vector<DirEntry> entries;
  if (!ctx.host.ListEntries(ctx.work_dir, &entries).ok()) return false;
  bool all_gone = true;
  for (const DirEntry& entry : entries) {
    if (!keep(entry) && !ctx.host.RemoveTree(ctx.work_dir + entry.name).ok()) all_gone = false;
  }
  return all_gone;
}

// After an unpack only plain files may stay.  Anything else an archive can
// carry (a symbolic link of any name, a hard link, a directory, a device,
// a FIFO) could make the filter read, the rewrite write or the packer send
// away a file of this system; it is removed, never followed.
bool KeepOnlyPlainFiles(RunContext& ctx) {
  return RemoveWorkEntries(ctx, [](const DirEntry& entry) { return entry.plain; });
}

std::vector<DirEntry> WorkPackets(Host& host) {
  std::vector<DirEntry> entries;
  SearchWorkPackets(host, &entries);
  return entries;
}

// The directory entry of the file itself: the search matches names without
// regard to case (and reads "?" and "*" as wildcards), so only the entry of
// exactly this name counts.
bool FindBundleEntry(Host& host, const std::string& path, DirEntry* found) {
  std::string dir, name;
  SplitPath(path, &dir, &name);
  if (name.empty()) return false;
  std::vector<DirEntry> entries;
  if (!host.FindFiles(dir, name, kAttrArchive, &entries).ok()) return false;
  for (DirEntry& entry : entries) {
    if (entry.name == name) {
      *found = std::move(entry);
      return true;
    }
  }
  return false;
}

// Whether the bundle can be changed as the run will: repacked (read and
// write access) or, in inbound mode, read and then deleted.
Status OpenForChange(Host& host, const std::string& path, bool inbound) {
  std::unique_ptr<File> file;
  return host.OpenFile(path, inbound ? OpenMode::kReadOnly : OpenMode::kRead, &file);
}

int32_t AddWrapping(int32_t total, int64_t amount) {
  return static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(amount));
}

// The bundle stays as it was, every message still in it: what was filed
// of it is withdrawn and no longer counted (the next run files it once),
// and the line says so in the log and the report.
void KeepBundle(RunContext& ctx, const std::string& line) {
  ctx.Withdraw(ctx.filed_in_file, line);
}

void Repack(RunContext& ctx, const std::string& path, int type) {
  const std::string& command = ctx.config.pack_commands[type];
  if (command.empty()) {  // only when inbound mode ended during this bundle
    KeepBundle(ctx, NotRepackedLine(type, path));
    return;
  }
  ctx.output.LogLine(false, RepackingLine(type, path));
  // The packer writes a bundle, which the dry run's host cannot hold back.
  if (ctx.dry_run) return;
  // Until the new bundle replaces it the old one is untouched: a failure
  // leaves every message in it.
  if (!RebuildBundle(ctx, path, type)) {
    KeepBundle(ctx, RepackFailedLine(ctx.filed_in_file.removed, path));
  }
}

}  // namespace

bool ClearWorkDirectory(RunContext& ctx) {
  // A rewritten packet waiting for its rename is settled before its
  // directory is emptied.
  ctx.pending_packets.Commit(ctx.host);
  if (ctx.work_dir.empty()) return false;
  // Which packets of the last bundle went to the inbound directory is told
  // by what is left here: settled before anything goes.
  if (!ctx.handover_journal.on()) {
    std::string parent, name;
    SplitPath(ctx.work_dir.substr(0, ctx.work_dir.size() - 1), &parent, &name);
    ctx.handover_journal.SetDir(parent);
  }
  if (Status status = ctx.handover_journal.Settle(ctx.host, ctx.work_dir); !status.ok()) {
    ctx.output.LogLine(
        false, "! Cannot settle " + ctx.handover_journal.path() + ": " + ReasonText(status));
    return false;
  }
  // Without a NETMAIL directory returned netmail is written here.
  const bool spare_messages = ctx.config.netmail_dir.empty();
  return RemoveWorkEntries(ctx, [spare_messages](const DirEntry& entry) {
    const std::string upper = UpCaseText(entry.name);
    return spare_messages && entry.plain && upper.size() > 4 &&
           upper.compare(upper.size() - 4, 4, ".MSG") == 0;
  });
}

void ProcessBundle(RunContext& ctx, const std::string& entry_path) {
  Host& host = ctx.host;
  Output& out = ctx.output;
  ctx.bundle_changed = false;
  // Every packet left here belongs to a bundle that still exists (a bundle
  // is deleted only once all its packets were handed over), so emptying the
  // work directory loses nothing, in inbound mode too.
  const bool work_dir_clear = ClearWorkDirectory(ctx);
  ctx.filed_in_file = FiledSpam{};

  const std::string found = ExpandPath(host.CurrentDir(), entry_path);
  DirEntry bundle;
  if (!FindBundleEntry(host, found, &bundle) || bundle.size == 0) return;
  if (!IsArcmailName(bundle.name)) return;
  // The file read and changed from here on: the bundle, or the target of
  // a link to it.
  std::string path;
  if (!FollowMailLink(ctx, found, &path)) return;
  // Held until the bundle is repacked or deleted (its packets are
  // committed before either).
  NodeClaim claim(ctx, found, path);
  if (!claim.ok()) return;

  // What tells this bundle from a later one of the same name.
  FileInfo id;
  (void)host.GetFileInfo(path, &id);

  ctx.counters.archive_count = AddWrapping(ctx.counters.archive_count, 1);
  ctx.counters.archive_bytes = AddWrapping(ctx.counters.archive_bytes, bundle.size);

  if (Status access = OpenForChange(host, path, ctx.config.inbound_mode); !access.ok()) {
    ctx.MailLeft("! Bundle left as it is (" + ReasonText(access) + "): " + path);
    return;
  }
  const ArchiveType type = DetectArchiveType(host, path);
  if (type == kArchiveNone) {
    ctx.MailLeft("! Unknown archive type: " + path);
    return;
  }
  const std::string& unpack = ctx.config.unpack_commands[type];
  if (unpack.empty()) {
    ctx.MailLeft(NoUnpackCommandLine(type, path));
    return;
  }
  if (!ctx.config.inbound_mode && ctx.config.pack_commands[type].empty()) {
    ctx.MailLeft(NoPackCommandLine(type, path));
    return;
  }

  if (!work_dir_clear) {
    ctx.MailLeft(WorkNotClearLine(path));
    return;
  }

  out.LogLine(false, UnpackingLine(type, path));
  if (!RunArchiver(ctx, BuildUnpackCommand(unpack, path), type, true).ok()) {
    ctx.MailLeft(UnpackFailedLine(path));
    return;
  }
  if (!KeepOnlyPlainFiles(ctx)) {
    ctx.MailLeft(WorkNotClearLine(path));
    return;
  }

  // Packets an earlier run handed over already go before anything sees
  // them; a bundle repacked without them no longer holds them.
  const int delivered_before = RemoveDeliveredPackets(ctx, path, id);
  if (delivered_before > 0 && !ctx.config.inbound_mode) ctx.bundle_changed = true;

  const std::vector<DirEntry> packets = WorkPackets(host);
  if (packets.empty()) {
    out.LogLine(false, "- No PKT files in archive");
    // Every packet of it went to the inbound directory before: it goes.
    if (delivered_before > 0) HandOverBundle(ctx, path, id, {});
    return;
  }
  // Between the archiver's own screen output and the filter's lines.
  host.console().WriteLine("");

  int64_t packet_bytes = 0;
  std::vector<PacketFiling> filings;
  for (const DirEntry& packet : packets) {
    packet_bytes += packet.size;
    const FiledSpam before = ctx.filed_in_file;
    if (packet.size > kEmptyPacketSize) FilterPacket(ctx, packet.name, type, path);
    filings.push_back(PacketFiling{packet.name, FiledSince(before, ctx.filed_in_file)});
  }
  if (packet_bytes > 0) out.LogLine(false, SizeSummaryLine(bundle.size, packet_bytes));

  // The packer reads the rewritten packets, and a bundle is handed over
  // only once its packets are final.
  ctx.pending_packets.Commit(host);
  // Every packet of the bundle goes over: filtered, skipped by the filter
  // (as it came), or too small for the filter to read.  When inbound mode
  // turns out unusable the bundle is kept and repacked as in normal mode.
  const bool handed_over = ctx.config.inbound_mode && HandOverBundle(ctx, path, id, filings);
  if (!handed_over && ctx.bundle_changed) Repack(ctx, path, type);
  out.LogLine(false, "");
}

}  // namespace js
