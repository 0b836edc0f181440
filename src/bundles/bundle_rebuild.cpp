#include "bundles/bundle_rebuild.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "bundles/archive_detect.h"
#include "bundles/archiver_command.h"
#include "bundles/run_archiver.h"
#include "config/config.h"
#include "platform/wildcard.h"
#include "support/paths.h"

namespace js {

namespace {

// Below the work directory: its files while every member is unpacked.
constexpr char kHoldDir[] = "JUNKSIFT.HLD";

bool IsPacketName(const std::string& name) { return WildcardMatch("*.PKT", name); }

// True when both files can be read and hold the same bytes.
bool SameBytes(Host& host, const std::string& a, const std::string& b) {
  std::unique_ptr<File> fa, fb;
  if (!host.OpenFile(a, OpenMode::kReadOnly, &fa).ok() ||
      !host.OpenFile(b, OpenMode::kReadOnly, &fb).ok()) {
    return false;
  }
  std::vector<char> ba(1 << 16), bb(1 << 16);
  for (;;) {
    size_t na = 0, nb = 0;
    if (!fa->Read(ba.data(), ba.size(), &na).ok() || !fb->Read(bb.data(), bb.size(), &nb).ok())
      return false;
    if (na != nb || !std::equal(ba.begin(), ba.begin() + static_cast<std::ptrdiff_t>(na), bb.begin()))
      return false;
    if (na == 0) return true;
  }
}

std::vector<DirEntry> Entries(Host& host, const std::string& dir) {
  std::vector<DirEntry> entries;
  if (!host.ListEntries(dir, &entries).ok()) entries.clear();
  return entries;
}

// Moves the plain files of the work directory into hold.
bool HoldWorkFiles(Host& host, const std::string& work_dir, const std::string& hold) {
  std::vector<DirEntry> entries;
  if (!host.ListEntries(work_dir, &entries).ok()) return false;
  for (const DirEntry& entry : entries) {
    if (entry.plain && !host.RenameNoReplace(work_dir + entry.name, hold + entry.name).ok())
      return false;
  }
  return true;
}

// Moves what is left in hold back (over anything the unpack put there) and
// removes hold.
void RestoreHeld(Host& host, const std::string& work_dir, const std::string& hold) {
  for (const DirEntry& entry : Entries(host, hold)) {
    (void)host.RenameReplace(hold + entry.name, work_dir + entry.name);
  }
  (void)host.RemoveTree(hold);
}

// After every member was unpacked into the work directory: the old packets
// and whatever is no plain file go, the filtered packets come back from
// hold.  *names receives the files that make the new bundle: the filtered
// packets and the members that are no packets.  A file of hold that is no
// packet either is a member the first unpack took as well (the same bytes
// then) or a file of the program's own (returned netmail), which stays in
// hold.  False, with a line for a clash, when they do not fit together.
bool TakeMembers(Host& host, Output& output, const std::string& work_dir, const std::string& hold,
                 std::vector<std::string>* names) {
  std::set<std::string> members;
  for (const DirEntry& entry : Entries(host, work_dir)) {
    if (entry.name == kHoldDir) continue;
    // Links, directories and the like are never packed, nor followed.
    if (entry.plain && !IsPacketName(entry.name))
      members.insert(entry.name);
    else if (!host.RemoveTree(work_dir + entry.name).ok()) return false;
  }
  for (const DirEntry& entry : Entries(host, hold)) {
    const std::string held = hold + entry.name;
    const std::string here = work_dir + entry.name;
    if (IsPacketName(entry.name)) {
      if (!host.RenameNoReplace(held, here).ok()) return false;
      names->push_back(entry.name);
    } else if (members.count(entry.name) != 0) {
      if (!SameBytes(host, held, here)) {
        output.LogLine(false, "  Member " + entry.name + " of the bundle clashes with " + here);
        return false;
      }
      (void)host.RemoveTree(held);
    }
  }
  names->insert(names->end(), members.begin(), members.end());
  std::sort(names->begin(), names->end());
  return true;
}

// Syncs the new archive and renames it over the bundle.
Status ReplaceDurably(Host& host, const std::string& fresh, const std::string& path) {
  std::unique_ptr<File> file;
  Status status = host.OpenFile(fresh, OpenMode::kReadOnly, &file);
  if (status.ok()) status = file->Sync();
  if (status.ok()) status = file->Close();
  if (status.ok()) status = host.RenameReplace(fresh, path);
  if (!status.ok()) return status;
  std::string dir, name;
  SplitPath(path, &dir, &name);
  (void)host.SyncDirectory(dir);  // the old bundle back after a crash loses nothing
  return status;
}

}  // namespace

FatalStop RebuildBundle(Host& host, const RunSettings& settings, Output& output,
                        SwapEngine* swap_engine, const std::string& path, int type, bool* rebuilt) {
  *rebuilt = false;
  const std::string& work_dir = settings.work_dir;
  if (work_dir.empty()) return {};
  // Every member, unpacked again beside the filtered packets: those wait
  // in hold meanwhile, with anything else of the work directory, so the
  // unpack overwrites none of them.  The commands run in the work
  // directory as always.
  const std::string hold = work_dir + kHoldDir + "/";
  (void)host.RemoveTree(hold);
  std::vector<std::string> names;
  bool gathered = host.MakeDir(hold).ok() && HoldWorkFiles(host, work_dir, hold);
  if (gathered) {
    ArchiverResult unpacked = RunArchiver(
        host, output, swap_engine,
        BuildUnpackCommand(settings.config.unpack_commands[type], path, kEveryMemberPattern), type,
        true);
    if (!unpacked.stop.ok()) return std::move(unpacked.stop);
    gathered = unpacked.ok() && TakeMembers(host, output, work_dir, hold, &names);
  }
  RestoreHeld(host, work_dir, hold);
  if (!gathered) return {};

  std::string dir, name;
  SplitPath(path, &dir, &name);
  const std::string fresh = dir + kNewBundleName;
  (void)host.RemoveTree(fresh);  // left by a run that was killed
  ArchiverResult packing =
      RunArchiver(host, output, swap_engine,
                  BuildPackCommand(settings.config.pack_commands[type], fresh, names), type, false);
  if (!packing.stop.ok()) return std::move(packing.stop);
  const bool packed = packing.ok();
  if (packed && DetectArchiveType(host, fresh) != type) {
    output.LogLine(false, "  The packer wrote no " + ArchiveTypeName(type) + " archive " + fresh);
  } else if (packed) {
    // The new bundle stands in for the old one, for the mailer as well.
    FileInfo info;
    if (host.GetFileInfo(path, &info).ok()) (void)host.SetOwner(fresh, info);
    Status status = ReplaceDurably(host, fresh, path);
    if (status.ok()) {
      *rebuilt = true;
      return {};
    }
    output.LogLine(false, "  Cannot replace " + path + ": " + ReasonText(status));
  }
  (void)host.RemoveTree(fresh);
  return {};
}

}  // namespace js
