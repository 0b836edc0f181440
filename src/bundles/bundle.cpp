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
bool RemoveWorkEntries(Host& host, const std::string& work_dir,
                       const std::function<bool(const DirEntry&)>& keep) {
  if (work_dir.empty()) return false;
  std::vector<DirEntry> entries;
  if (!host.ListEntries(work_dir, &entries).ok()) return false;
  bool all_gone = true;
  for (const DirEntry& entry : entries) {
    if (!keep(entry) && !host.RemoveTree(work_dir + entry.name).ok()) all_gone = false;
  }
  return all_gone;
}

// After an unpack only plain files may stay.  Anything else an archive can
// carry (a symbolic link of any name, a hard link, a directory, a device,
// a FIFO) could make the filter read, the rewrite write or the packer send
// away a file of this system; it is removed, never followed.
bool KeepOnlyPlainFiles(Host& host, const std::string& work_dir) {
  return RemoveWorkEntries(host, work_dir, [](const DirEntry& entry) { return entry.plain; });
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
  return host.OpenFile(path, inbound ? OpenMode::kReadOnly : OpenMode::kReadWrite, &file);
}

int32_t AddWrapping(int32_t total, int64_t amount) {
  return static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(amount));
}

// The bundle stays as it was, every message still in it: what was filed
// of it is withdrawn and no longer counted (the next run files it once),
// and the line says so in the log and the report.
void KeepBundle(Host& host, RunRecord& record, SpamStore& spam, const std::string& line) {
  Withdraw(host, record, spam, spam.filed_in_file, line);
}

FatalStop Repack(Host& host, const RunSettings& settings, RunRecord& record, SpamStore& spam,
                 SwapEngine* swap_engine, const std::string& path, int type) {
  const std::string& command = settings.config.pack_commands[type];
  if (command.empty()) {  // only when inbound mode ended during this bundle
    KeepBundle(host, record, spam, NotRepackedLine(type, path));
    return {};
  }
  record.output.LogLine(false, RepackingLine(type, path));
  // The packer writes a bundle, which the dry run's host cannot hold back.
  if (settings.dry_run) return {};
  // Until the new bundle replaces it the old one is untouched: a failure
  // leaves every message in it.
  bool rebuilt = false;
  FatalStop stop = RebuildBundle(host, settings, record.output, swap_engine, path, type, &rebuilt);
  if (!stop.ok()) return stop;
  if (!rebuilt) KeepBundle(host, record, spam, RepackFailedLine(spam.filed_in_file.removed, path));
  return {};
}

}  // namespace

FatalStop ClearWorkDirectory(Host& host, const RunSettings& settings, Output& output,
                             PendingPackets& pending, HandoverJournal& journal, bool* clear) {
  *clear = false;
  const std::string& work_dir = settings.work_dir;
  // A rewritten packet waiting for its rename is settled before its
  // directory is emptied.
  if (FatalStop stop = pending.Commit(host); !stop.ok()) return stop;
  if (work_dir.empty()) return {};
  // Which packets of the last bundle went to the inbound directory is told
  // by what is left here: settled before anything goes.
  if (!journal.on()) {
    std::string parent, name;
    SplitPath(work_dir.substr(0, work_dir.size() - 1), &parent, &name);
    journal.SetDir(parent);
  }
  if (Status status = journal.Settle(host, work_dir); !status.ok()) {
    output.LogLine(false, "! Cannot settle " + journal.path() + ": " + ReasonText(status));
    return {};
  }
  // Without a NETMAIL directory returned netmail is written here.
  const bool spare_messages = settings.config.netmail_dir.empty();
  *clear = RemoveWorkEntries(host, work_dir, [spare_messages](const DirEntry& entry) {
    const std::string upper = UpCaseText(entry.name);
    return spare_messages && entry.plain && upper.size() > 4 &&
           upper.compare(upper.size() - 4, 4, ".MSG") == 0;
  });
  return {};
}

FatalStop ProcessBundle(Host& host, const RunSettings& settings, InboundHandover& inbound,
                        RunRecord& record, SpamStore& spam, PendingPackets& pending,
                        ReadAhead& read_ahead, BusyFlags& busy_flags, MailFiles& mail_files,
                        HandoverJournal& journal, SwapEngine* swap_engine,
                        const std::string& entry_path) {
  const Configuration& config = settings.config;
  Output& out = record.output;
  bool bundle_changed = false;
  // Every packet left here belongs to a bundle that still exists (a bundle
  // is deleted only once all its packets were handed over), so emptying the
  // work directory loses nothing, in inbound mode too.
  bool work_dir_clear = false;
  if (FatalStop stop = ClearWorkDirectory(host, settings, out, pending, journal, &work_dir_clear);
      !stop.ok()) {
    return stop;
  }
  spam.filed_in_file = FiledSpam{};

  const std::string found = ExpandPath(host.CurrentDir(), entry_path);
  DirEntry bundle;
  if (!FindBundleEntry(host, found, &bundle) || bundle.size == 0) return {};
  if (!IsArcmailName(bundle.name)) return {};
  // The file read and changed from here on: the bundle, or the target of
  // a link to it.
  std::string path;
  if (!FollowMailLink(host, mail_files, record, settings.mask_dir, found, &path)) return {};
  // Held until the bundle is repacked or deleted (its packets are
  // committed before either), or a fatal stop's shutdown.
  NodeClaim claim(host, busy_flags, record, config.busy_timeout_hours, found, path);
  if (!claim.ok()) return {};
  // Every return below with a fatal stop: the claim is the shutdown's.
  auto stopped = [&claim](FatalStop stop) {
    claim.LeaveToShutdown();
    return stop;
  };

  // What tells this bundle from a later one of the same name.
  FileInfo id;
  (void)host.GetFileInfo(path, &id);

  record.counters.archive_count = AddWrapping(record.counters.archive_count, 1);
  record.counters.archive_bytes = AddWrapping(record.counters.archive_bytes, bundle.size);

  if (Status access = OpenForChange(host, path, inbound.on()); !access.ok()) {
    record.MailLeft("! Bundle left as it is (" + ReasonText(access) + "): " + path);
    return {};
  }
  const ArchiveType type = DetectArchiveType(host, path);
  if (type == kArchiveNone) {
    record.MailLeft("! Unknown archive type: " + path);
    return {};
  }
  const std::string& unpack = config.unpack_commands[type];
  if (unpack.empty()) {
    record.MailLeft(NoUnpackCommandLine(type, path));
    return {};
  }
  if (!inbound.on() && config.pack_commands[type].empty()) {
    record.MailLeft(NoPackCommandLine(type, path));
    return {};
  }

  if (!work_dir_clear) {
    record.MailLeft(WorkNotClearLine(path));
    return {};
  }

  out.LogLine(false, UnpackingLine(type, path));
  ArchiverResult unpacked =
      RunArchiver(host, out, swap_engine, BuildUnpackCommand(unpack, path), type, true);
  if (!unpacked.stop.ok()) return stopped(std::move(unpacked.stop));
  if (!unpacked.ok()) {
    record.MailLeft(UnpackFailedLine(path));
    return {};
  }
  if (!KeepOnlyPlainFiles(host, settings.work_dir)) {
    record.MailLeft(WorkNotClearLine(path));
    return {};
  }

  // Packets an earlier run handed over already go before anything sees
  // them; a bundle repacked without them no longer holds them.
  const int delivered_before = RemoveDeliveredPackets(host, settings, out, journal, path, id);
  if (delivered_before > 0 && !inbound.on()) bundle_changed = true;

  const std::vector<DirEntry> packets = WorkPackets(host);
  if (packets.empty()) {
    out.LogLine(false, "- No PKT files in archive");
    // Every packet of it went to the inbound directory before: it goes.
    if (delivered_before > 0) {
      HandOverBundle(host, settings, inbound, record, spam, journal, path, id, {});
    }
    return {};
  }
  // Between the archiver's own screen output and the filter's lines.
  host.console().WriteLine("");

  int64_t packet_bytes = 0;
  std::vector<PacketFiling> filings;
  for (const DirEntry& packet : packets) {
    packet_bytes += packet.size;
    const FiledSpam before = spam.filed_in_file;
    if (packet.size > kEmptyPacketSize) {
      PacketResult filtered = FilterPacket(host, settings, inbound, record, spam, pending,
                                           read_ahead, packet.name, type, path);
      if (!filtered.stop.ok()) return stopped(std::move(filtered.stop));
      if (filtered.removed) bundle_changed = true;
    }
    filings.push_back(PacketFiling{packet.name, FiledSince(before, spam.filed_in_file)});
  }
  if (packet_bytes > 0) out.LogLine(false, SizeSummaryLine(bundle.size, packet_bytes));

  // The packer reads the rewritten packets, and a bundle is handed over
  // only once its packets are final.
  if (FatalStop stop = pending.Commit(host); !stop.ok()) return stopped(std::move(stop));
  // Every packet of the bundle goes over: filtered, skipped by the filter
  // (as it came), or too small for the filter to read.  When inbound mode
  // turns out unusable the bundle is kept and repacked as in normal mode.
  const bool handed_over = inbound.on() && HandOverBundle(host, settings, inbound, record, spam,
                                                          journal, path, id, filings);
  if (!handed_over && bundle_changed) {
    if (FatalStop stop = Repack(host, settings, record, spam, swap_engine, path, type);
        !stop.ok()) {
      return stopped(std::move(stop));
    }
  }
  out.LogLine(false, "");
  return {};
}

}  // namespace js
