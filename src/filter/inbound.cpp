/*
 * Moves filtered packets into the inbound directory by renaming, with a numbered name as the
 * second choice. HandOverPacket commits the pending rewrite, syncs the packet and then calls
 * MoveToInbound, which checks that the directory can be reached before it tries any name. The
 * fallback number and the on/off state live in InboundHandover and carry over from packet to
 * packet. Only a failed commit is fatal; after other failures the packet stays where it is.
 */
#include "filter/inbound.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "support/number_text.h"
#include "support/paths.h"
#include "support/upper_case.h"

namespace js {

namespace {

constexpr int32_t kHighestFallback = 99999999;  // eight digits

// True when the search finds no plain file of this name (in any case).
bool NameIsFree(Host& host, const std::string& dir, const std::string& name) {
  std::vector<DirEntry> entries;
  // A search that ends with "file not found" or "no more files" means the name is free. Any other
  // error counts as taken, so an unreadable directory never makes a name look free.
  Status status = host.FindFiles(dir, name, kAttrArchive, &entries);
  if (status.ok()) return entries.empty();
  return status.IsFileNotFound() || status.code() == kDosNoMoreFiles;
}

// The number of an eight-digit name "NNNNNNNN.PKT" (any case), or -1.
int32_t FallbackNumberOf(const std::string& name) {
  // Eight digits and the four characters of ".PKT" make 12. "00000042.PKT" gives 42,
  // "MAIL0001.PKT" gives -1. Eight digits reach 99,999,999 at most, which fits an int32_t.
  if (name.size() != 12 || UpCaseText(name.substr(8)) != ".PKT") return -1;
  int32_t number = 0;
  for (size_t i = 0; i < 8; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

}  // namespace

std::string InboundFallbackName(const std::string& inbound_dir, int32_t number) {
  return inbound_dir + ZeroPadNumber(number, 8) + ".PKT";
}

// Raises sequence_ to the highest fallback number the inbound directory
// holds.  False when it cannot be searched.
bool InboundHandover::ScanFallbackNumbers(Host& host) {
  // The directory is searched once per run. After a failed search the flag stays unset, so the
  // next fallback searches again.
  if (sequence_scanned_) return true;
  std::vector<DirEntry> entries;
  Status status = host.FindFiles(dir_, "????????.PKT", kAttrArchive, &entries);
  if (!status.ok() && !status.IsFileNotFound() && status.code() != kDosNoMoreFiles) {
    return false;
  }
  for (const DirEntry& entry : entries) {
    // The pattern also finds names with letters; their -1 can never lower sequence_. If
    // 10000041.PKT is the highest, the next name tried is 10000042.PKT.
    sequence_ = std::max(sequence_, FallbackNumberOf(entry.name));
  }
  sequence_scanned_ = true;
  return true;
}

void InboundHandover::SwitchOff(RunRecord& record, const std::string& why) {
  // Nothing in this class sets on_ back to true.
  on_ = false;
  record.MailLeft("! Inbound mode off: " + why);
}

bool InboundHandover::Reachable(Host& host, RunRecord& record, const std::string& dir) {
  const std::string& inbound = dir_;
  if (inbound.empty()) {
    SwitchOff(record, "no INBOUND directory configured");
    return false;
  }
  if (!host.SameFileSystem(dir, inbound)) {
    SwitchOff(record, inbound + " is on another file system");
    return false;
  }
  return true;
}

bool InboundHandover::MoveToInbound(Host& host, RunRecord& record, const std::string& packet_name) {
  const std::string& inbound = dir_;
  // Made a full path first, because the file system check needs the packet's directory even when a
  // bare name is given.
  const std::string path = ExpandPath(host.CurrentDir(), packet_name);
  std::string packet_dir, file_name;
  SplitPath(path, &packet_dir, &file_name);
  if (!Reachable(host, record, packet_dir)) return false;

  if (host.RenameNoReplace(path, inbound + file_name).ok()) return true;

  if (!ScanFallbackNumbers(host)) return false;
  while (sequence_ < kHighestFallback) {
    // Raised before the name is tried, so a number that turns out to be taken, or whose rename
    // fails, is not used again in this run.
    ++sequence_;
    const std::string name = ZeroPadNumber(sequence_, 8) + ".PKT";
    if (!NameIsFree(host, inbound, name)) continue;
    Status status = host.RenameNoReplace(path, inbound + name);
    if (status.ok()) return true;
    // Taken meanwhile: the next number; any other failure ends the tries.
    if (status.code() != kDosAccessDenied || NameIsFree(host, inbound, name)) return false;
  }
  return false;
}

FatalStop InboundHandover::HandOverPacket(Host& host, RunRecord& record, PendingPackets& pending,
                                          const std::string& packet_name, bool* moved) {
  *moved = false;
  // An ok return does not mean the packet was moved: after a failed sync or rename the stop is ok
  // too and only *moved tells.
  if (FatalStop stop = pending.Commit(host); !stop.ok()) return stop;
  std::unique_ptr<File> file;
  Status status = host.OpenFile(packet_name, OpenMode::kReadOnly, &file);
  if (status.ok()) status = file->Sync();
  if (!status.ok()) {
    record.MailLeft("! Not moved to inbound, cannot sync (" + ReasonText(status) +
                    "): " + ExpandPath(host.CurrentDir(), packet_name));
    return {};
  }
  // Closes the packet before MoveToInbound renames it.
  file.reset();
  *moved = MoveToInbound(host, record, packet_name);
  return {};
}

}  // namespace js
