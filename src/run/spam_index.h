// The spam archive's index of what it filed: SPAMMED/FILED.DAT, so that a
// message met again (the rerun after a run was killed before its packet
// was rewritten) is not filed a second time.  How the filing uses it, and
// why no kill leaves a message in neither place or twice in the archive,
// is told in filter/spam_archive.h.
//
// The file is a sequence of 16-byte records, appended in the order of
// events, all numbers little-endian:
//
//   0  8  digest of the filed bytes (filter/spam_archive.h says which)
//   8  4  spam number (00000057.PKT)
//  12  1  kind: 1 filed (the spam packet is about to be written),
//            2 entered (its entries in REPACK.BAT and REPACK.SH are written)
//  13  1  0
//  14  2  check: the low 16 bits of the digest of bytes 0..13
//
// A record that fails its check (a torn write after a power cut) is
// skipped, and a torn end is padded to a whole record before the next
// append.  For a digest the latest "filed" record counts; an "entered"
// record marks it when it names the same number.
//
// Bounded: a load reads at most the newest kLimit records, and when the
// file holds more it is rewritten with the newest kKeep (a new file,
// synced, renamed over the old one).  Only the newest filings matter: a
// message is met again only while its packet or bundle was not replaced,
// that is for what the last, killed run filed since its last commit (at
// most a commit batch of packets, or one bundle's).  In memory the loaded
// filings are one sorted array of at most kLimit entries of 16 bytes
// (2 MB); a lookup is a binary search.  What the run itself files is
// appended to the file only, never kept in memory: a run meets each packet
// once.
//
// Appends are not synced here: the file lies in SPAMMED, whose file system
// the commit of the pending packets syncs before any packet is replaced
// (run/pending_packets.h), in the same sync as the spam packets.  Nothing
// here is taken on trust: the spam archive checks a filing's spam packet
// byte for byte before it counts (filter/spam_archive.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/host.h"

namespace js {

class SpamIndex {
 public:
  static constexpr size_t kRecordSize = 16;
  static constexpr size_t kKeep = 65536;
  static constexpr size_t kLimit = 2 * kKeep;

  struct Filing {
    int32_t number = 0;
    bool entered = false;  // its script entries were written
  };

  // Reads the index at path; a missing or unreadable one is empty.
  // Compacts it as said above (a failure to do so is ignored: the old
  // file serves).
  void Load(Host& host, const std::string& path);

  // The filing of digest in the loaded index, if one is known.
  bool Find(uint64_t digest, Filing* filing) const;

  // Appends "filed" at once, in one write (before the spam packet is
  // written).  A failure is returned (the caller stops the run).
  Status AddFiled(Host& host, uint64_t digest, int32_t number);
  // Queues "entered"; WriteEntered appends the queue in one write (after
  // the scripts), DropEntered forgets it (the entries were dropped).
  void AddEntered(uint64_t digest, int32_t number);
  Status WriteEntered(Host& host);
  void DropEntered() { entered_queue_.clear(); }

  const std::string& path() const { return path_; }

 private:
  struct Loaded {
    uint64_t digest;
    int32_t number;
    bool entered;
  };

  Status Append(Host& host, std::string bytes);

  std::string path_;
  std::vector<Loaded> loaded_;  // sorted by digest
  std::unique_ptr<File> file_;  // open for appending
  size_t torn_bytes_ = 0;       // of a record at the end
  std::vector<std::pair<uint64_t, int32_t>> entered_queue_;  // digest, number
};

}  // namespace js
