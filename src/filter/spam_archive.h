// The spam archive: the directory SPAMMED beside the program, holding one
// one-message packet per removed message (00000057.PKT) and the scripts
// REPACK.BAT and REPACK.SH that put a message back.
//
// Durability: nothing written here may be lost once the packet it came
// from is rewritten.  Files are written and closed here without syncing;
// the commit of the pending packets (run/pending_packets.h) syncs the
// archive's file system before it renames any rewritten packet over its
// original.  Every failing file step ends the program with the run-time
// error stop, naming the file in the log; whatever was written before
// stays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filter/packet_job.h"
#include "filter/repack_scripts.h"
#include "ftn/packet_plan.h"
#include "run/run_context.h"

namespace js {

// Whether a filed message leaves its packet ("Moved to") or stays there
// and only a copy is filed ("Copied to").
enum class SpamCopy { kMoved, kCopied };

class SpamArchive {
 public:
  explicit SpamArchive(RunContext& ctx);
  SpamArchive(const SpamArchive&) = delete;
  SpamArchive& operator=(const SpamArchive&) = delete;

  // The archive directory, absolute, with a trailing "/".
  const std::string& dir() const { return dir_; }

  // Files message k (1-based) of the job's packet: raises
  // highest_spam_number to the next number whose file does not exist yet
  // (an existing spam packet is never overwritten), logs
  // "  Moved to     : SPAMMED/00000057.PKT" ("  Copied to    : " for
  // kCopied) and writes the packet header, the message's bytes and a
  // terminator, then closes the file.  *path receives the file's full
  // path.  The copy is noted with the packet in hand
  // (ctx.pending_packets) and in ctx.filed_in_file, so that it is
  // withdrawn when the packet stays as it was.  Returns the number.
  int32_t FileSpamPacket(PacketJob& job, size_t k, std::string* path,
                         SpamCopy copy = SpamCopy::kMoved);

  // Adds the entry for REPACK.BAT and REPACK.SH; Flush() writes it.
  void AddRepackEntry(const RepackEntry& entry);

  // Appends the entries added since the last call to REPACK.BAT and
  // REPACK.SH in one write each, creating each script with its head lines
  // when it does not exist.  The entries and the filed messages reach
  // stable storage with the next commit of the pending packets.
  void Flush();
  // Forgets the entries added since the last Flush (their messages were
  // withdrawn).
  void DropEntries();

 private:
  std::unique_ptr<File> OpenScript(const char* name, const std::string& head);
  void AppendScript(const char* name, const std::string& head, std::string* text);

  RunContext& ctx_;
  std::string dir_;
  std::string batch_text_, shell_text_;  // entries not yet written
  StringSink buffer_;                    // one spam packet, reused
};

}  // namespace js
