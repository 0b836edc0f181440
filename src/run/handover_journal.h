// The hand-over journal: which packets of a bundle were moved into the
// tosser's inbound directory, so that a run stopped half-way through a
// bundle (kill -9, a crash, a power cut) or a bundle that had to be kept
// never has a packet delivered twice.
//
// The journal is one small file, "HANDOVER.JNL" beside the work directory
// (the home directory).  Text lines, appended and synced:
//
//   JUNKSIFT HANDOVER 1                      first line
//   B <inode> <size> <mtime ns> <bundle>     the bundle the records below
//                                            belong to (as GetFileInfo saw it)
//   M <packet>                               the packet may be moved from
//                                            the work directory from now on
//   D <packet>                               the packet was delivered
//
// Names are escaped (bytes below 0x21, 0x7F and '%' as %XX): names from
// archives are hostile input.  Reading stops at the first line that does
// not parse or has no line end: only an append cut short by a crash ends
// that way, and what it said was never acted on (see the order below).
//
// The order that makes it safe:
// 1. the bundle's packets lie in the work directory and are on disk (the
//    caller syncs its file system after the unpack and the filter);
// 2. Begin() writes "B" and an "M" for every packet about to be moved and
//    syncs the journal (and, for a new journal, its name);
// 3. the packets are renamed into the inbound directory, its file system
//    synced, the bundle deleted and that synced;
// 4. Finish() deletes the journal (no sync needed: a journal that comes
//    back names a bundle that is gone, which Settle() drops).
// An "M" whose packet is no longer in the work directory was delivered
// (its rename reached the disk, whatever came after); one whose packet is
// still there was not (the rename was not made, or a power cut undid it).
// That holds only while the work directory holds the packets of the bundle
// named last: Settle() must run before anything empties the work directory
// (the run's ClearWorkDirectory does), and it turns every "M" into a "D"
// or drops it, rewriting the journal (synced, then renamed over, then the
// directory synced) before the work directory may be emptied.
//
// When the bundle is unpacked again while its journal entry stands (same
// path, inode, size and modification time), the packets the entry names
// delivered are removed from the work directory before anything else sees
// them.  An entry whose bundle is gone or changed is dropped.
#pragma once

#include <string>
#include <vector>

#include "platform/host.h"

namespace js {

class HandoverJournal {
 public:
  static constexpr const char* kFileName = "HANDOVER.JNL";

  // dir: where the journal lies (absolute, trailing "/"); empty switches
  // the journal off (every call then succeeds doing nothing, Delivered()
  // is empty).
  void SetDir(const std::string& dir) { dir_ = dir; }
  bool on() const { return !dir_.empty(); }
  std::string path() const { return dir_ + kFileName; }

  // Reads the journal (first call of a run) and settles every "M" by
  // looking at work_dir (absolute, trailing "/"); entries of bundles that
  // are gone or changed are dropped.  When that changes what the file
  // says, it is rewritten (or deleted) and the change synced.  A failure
  // leaves the file as it was: the caller must then not empty work_dir.
  Status Settle(Host& host, const std::string& work_dir);

  // The packets of this bundle delivered before (exact names).
  std::vector<std::string> Delivered(const std::string& bundle, const FileInfo& id) const;

  // Notes and syncs that the packets of the bundle may be moved now.
  Status Begin(Host& host, const std::string& bundle, const FileInfo& id,
               const std::vector<std::string>& packets);
  // The outcome of one packet of the bundle begun last (kept in memory;
  // the file learns it at the next Settle()).
  void Moved(const std::string& packet, bool delivered);

  // The bundle is deleted and its deletion synced: its entry goes, and
  // the journal with it when it holds nothing else.
  void Finish(Host& host, const std::string& bundle, const FileInfo& id);

 private:
  struct Entry {
    std::string bundle;
    FileInfo id;
    std::vector<std::string> delivered;
    std::vector<std::string> pending;  // "M" records not settled
  };

  Status Load(Host& host);
  Entry* Find(const std::string& bundle, const FileInfo& id);
  // Writes the entries to a new file, syncs it, renames it over the
  // journal and syncs the directory; deletes the journal when there is
  // nothing to keep.
  Status Rewrite(Host& host);

  std::string dir_;
  bool loaded_ = false;
  bool file_exists_ = false;
  bool file_stale_ = false;  // the file says what memory no longer does
  std::vector<Entry> entries_;
};

// The text forms, for the journal and its tests.
std::string EscapeJournalName(const std::string& name);
bool UnescapeJournalName(const std::string& text, std::string* name);

}  // namespace js
