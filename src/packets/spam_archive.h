// The spam archive: the directory SPAMMED beside the program, holding one
// one-message packet per removed message (00000057.PKT) and the scripts
// REPACK.BAT and REPACK.SH that put a message back.
//
// Durability: nothing written here may be lost once the packet it came
// from is rewritten.  Files are written first and brought to stable
// storage together by Flush(), which the filter calls before it replaces
// a packet.  Every failing file step ends the program with the run-time
// error stop; whatever was written before stays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/run_context.h"
#include "packets/packet_job.h"
#include "packets/repack_scripts.h"

namespace js {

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
  // "  Moved to     : SPAMMED/00000057.PKT" and writes the packet header,
  // the message's bytes and a terminator.  *path receives the file's full
  // path.  Returns the number.
  int32_t FileSpamPacket(PacketJob& job, size_t k, std::string* path);

  // Appends the entry to REPACK.BAT and REPACK.SH, creating each with its
  // head lines when it does not exist.
  void AddRepackEntry(const RepackEntry& entry);

  // Syncs and closes every file written since the last call, then syncs
  // the archive directory.  After it returns, every filed message and its
  // entries survive a crash or power cut.
  void Flush();

 private:
  static constexpr size_t kMaxUnsynced = 64;  // open spam packets at once

  void SyncUnsynced();
  std::unique_ptr<File> OpenScript(const char* name, const std::string& head);

  RunContext& ctx_;
  std::string dir_;
  std::vector<std::unique_ptr<File>> unsynced_;
  std::unique_ptr<File> batch_;
  std::unique_ptr<File> shell_;
  bool dirty_ = false;  // something was created or appended since Flush
};

}  // namespace js
