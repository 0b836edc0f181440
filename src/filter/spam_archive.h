// The spam archive: the directory SPAMMED beside the program, holding one
// one-message packet per removed message (00000057.PKT), the scripts
// REPACK.BAT and REPACK.SH that put a message back, and FILED.DAT, the
// index of what was filed (run/spam_index.h).
//
// Durability: nothing written here may be lost once the packet it came
// from is rewritten.  Files are written and closed here without syncing;
// the commit of the pending packets (run/pending_packets.h) syncs the
// archive's file system (spam packets, scripts and index in one sync)
// before it renames any rewritten packet over its original, and the
// filter commits only after a packet's scripts and index records are
// written.  Every failing file step is a fatal stop: the file is named
// in the log and the stop ("Runtime error N at ...") returned at once,
// for the caller to pass up; whatever was written before stays.
//
// Filed once: a message met again with the same bytes in the same place is
// not filed again.  Its key in the index is the digest of the bundle's
// path, the packet's name and the spam packet's bytes (header, message,
// terminator), and how many messages of the same bytes came before it in
// its packet: identical messages of one packet, or of two packets, are
// filed each.  Per filing, in this order:
//   1. the spam packet N is created, empty (the number is taken);
//   2. the index gets "filed N" for the digest;
//   3. the spam packet's bytes are written;
//   4. at the end of the packet, the script entries, then "entered N";
//   5. later, the commit: synced, then the packet replaced.
// A message meets the index again only while its packet was not replaced
// (before 5: a run killed, or a packet left as it was and its copy
// withdrawn).  Then, for its digest:
// - no record (killed before 2): filed anew under a new number.  A spam
//   packet left empty by a kill between 1 and 2 holds no message, so the
//   message is still in the archive once;
// - "filed N", and N holds exactly its bytes (killed after 3): not filed
//   again;
// - "filed N", and N is missing or holds the start of its bytes only
//   (killed between 2 and 3, withdrawn, or lost unsynced in a power cut):
//   N is written again, whole;
// - "filed N", and N holds other bytes (not ours after all): filed anew;
// - without "entered N" the message goes on as a new filing would (the
//   script entries, a returned netmail); with it, nothing more is written.
// Either way it is removed from its packet again, counted and logged as
// removed (the "Moved to" line says ", filed before").  So after any kill
// (SIGKILL: the writes done stay, in their order) a rerun leaves every
// removed message in its packet or in the archive, and in the archive
// exactly once.  Its script entries are written twice only when the kill
// fell after the first script's append and before "entered N", and a
// netmail return goes twice when it fell between the return and "entered
// N".  After a power cut the unsynced writes may be lost in any order: no
// message is lost (the packets were not replaced, and no index record is
// believed without its spam packet), but one may be filed twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "filter/packet_job.h"
#include "filter/repack_scripts.h"
#include "ftn/packet_plan.h"
#include "platform/host.h"
#include "run/pending_packets.h"
#include "run/run_record.h"
#include "run/spam_store.h"

namespace js {

// Whether a filed message leaves its packet ("Moved to") or stays there
// and only a copy is filed ("Copied to").
enum class SpamCopy { kMoved, kCopied };

// Where a message was filed.
struct SpamFiling {
  int32_t number = 0;
  uint64_t digest = 0;   // its key in the index
  bool entered = false;  // filed before, script entries and all
};

class SpamArchive {
 public:
  // home_dir: the home directory (trailing "/"), which holds SPAMMED.
  SpamArchive(Host& host, RunRecord& record, SpamStore& store, PendingPackets& pending,
              const std::string& home_dir);
  SpamArchive(const SpamArchive&) = delete;
  SpamArchive& operator=(const SpamArchive&) = delete;

  // The archive directory, absolute, with a trailing "/".
  const std::string& dir() const { return dir_; }

  // Files message k (1-based) of the job's packet (see above): unless it
  // was filed before, raises the store's highest number to the next number whose
  // file does not exist yet (an existing spam packet is never
  // overwritten), notes it in the index and writes the packet header, the
  // message's bytes and a terminator, then closes the file.  Logs
  // "  Moved to     : SPAMMED/00000057.PKT" ("  Copied to    : " for
  // kCopied; ", filed before" added when it was).  *path receives the
  // file's full path.  The copy is noted with the packet in hand (the
  // pending packets) and in the store's filed_in_file, so that it is
  // withdrawn when the packet stays as it was.  *filed receives where it
  // went.  A fatal stop leaves the copy out of the pending packets.
  FatalStop FileSpamPacket(PacketJob& job, size_t k, std::string* path, SpamFiling* filed,
                           SpamCopy copy = SpamCopy::kMoved);

  // Adds the entry for REPACK.BAT and REPACK.SH of a filing; Flush()
  // writes it.
  void AddRepackEntry(const RepackEntry& entry, const SpamFiling& filing);

  // Appends the entries added since the last call to REPACK.BAT and
  // REPACK.SH in one write each, creating each script with its head lines
  // when it does not exist, then their "entered" records to the index.
  // The entries and the filed messages reach stable storage with the next
  // commit of the pending packets.  A fatal stop leaves the entries not
  // yet written (and their "entered" records) unwritten.
  FatalStop Flush();
  // Forgets the entries added since the last Flush (their messages were
  // withdrawn).
  void DropEntries();

 private:
  FatalStop OpenScript(const char* name, const std::string& head, std::unique_ptr<File>* file);
  FatalStop AppendScript(const char* name, const std::string& head, std::string* text);

  // Writes the spam packet's bytes to sink: from buffer_ when they fit
  // the read window, else read from the packet again.
  Status WritePlanTo(PacketJob& job, const PacketPlan& plan, ByteSink& sink);
  // The key of the spam packet's bytes in the index: their digest and the
  // number of equal ones before them in the packet.
  FatalStop DigestOf(PacketJob& job, const PacketPlan& plan, uint64_t* digest);
  // For a filing found in the index: *holds true when its file holds the
  // spam packet, written again first when it was missing or cut short;
  // false when it holds other bytes.
  FatalStop HoldsOrRestores(PacketJob& job, const PacketPlan& plan, const std::string& path,
                            bool* holds);

  // The fatal stop for a file of the archive (run/run_record.h).
  FatalStop Fatal(const Status& status, const char* where, const std::string& file);

  Host& host_;
  RunRecord& record_;
  SpamStore& store_;
  PendingPackets& pending_;
  std::string dir_;
  std::string batch_text_, shell_text_;  // entries not yet written
  StringSink buffer_;                    // one spam packet, reused
  bool in_buffer_ = false;               // buffer_ holds the one in hand
  std::unordered_map<uint64_t, uint32_t> seen_;  // digests of this packet, how often
};

}  // namespace js
