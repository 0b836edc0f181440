// The files that renames replaced, kept referenced until a sync of their
// file system has brought the renames to disk.
//
// A file whose last name is gone is freed when its last reference goes:
// its blocks and its inode may then be given to the next file written.
// Were that to happen before the rename is on disk, a crash could leave
// the old name on disk pointing at blocks or an inode that by then hold
// another file's data: the original lost although its replacement never
// reached the disk.  A journal orders this on most file systems; ext4
// without a journal does not.  So a replaced file stays referenced here
// until a sync of its file system that began after the rename has
// completed, and is then let go on the background closer (whose close
// frees it, see platform/background_closer.h).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/background_closer.h"

namespace js {

class ReplacedFiles {
 public:
  // Held at most; the host syncs before holding more.
  static constexpr size_t kMaxHeld = 512;

  explicit ReplacedFiles(BackgroundCloser& closer) : closer_(closer) {}
  ~ReplacedFiles();  // lets every held file go
  ReplacedFiles(const ReplacedFiles&) = delete;
  ReplacedFiles& operator=(const ReplacedFiles&) = delete;

  // Taken before a rename over path: a reference to the file there (>= 0),
  // kNothing when there is none, kCannot when there is one that cannot be
  // referenced (no descriptor left).
  static constexpr int kNothing = -1;
  static constexpr int kCannot = -2;
  static int Reference(const std::string& path);
  // After the rename: keeps the reference (>= 0) until Release.
  void Keep(int reference);
  // After a failed rename: the reference goes at once.
  static void Drop(int reference);

  bool full() const { return held_.size() >= kMaxHeld; }
  // Marks the start of a sync: what is held now is covered by it.
  uint64_t Mark() const { return next_; }
  // A sync of the file system dev that began at mark has completed: what
  // it covers goes to the closer.
  void Release(dev_t dev, uint64_t mark);

 private:
  struct Held {
    int fd;
    dev_t dev;
    uint64_t number;  // in the order kept
  };

  BackgroundCloser& closer_;
  std::vector<Held> held_;
  uint64_t next_ = 0;
};

}  // namespace js
