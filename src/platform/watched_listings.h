// Listings of directories kept while the kernel reports no change to them.
//
// A caller that looks for the same names in one directory again and again
// (the flow files beside every packet) would read the whole directory each
// time, which costs as much as the rest of a packet's work in a directory
// of many hundred files.  A listing kept here is used again only while an
// inotify watch on the directory has reported no entry matching its
// pattern created, deleted or renamed there, nothing lost from the event
// queue, and the directory is still the same one (device and inode).
// Directories on file systems whose every change the local kernel sees
// (ext2/3/4, XFS, Btrfs, F2FS, tmpfs) only: a network file system changes
// under other machines' hands, and a listing there is never kept.  The
// watch sees the directory's own entries only: a caller keeps no listing
// with a symbolic link among its matching names (dangling ones included),
// whose target may appear, change or go elsewhere unseen.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace js {

class WatchedListings {
 public:
  WatchedListings() = default;
  ~WatchedListings();
  WatchedListings(const WatchedListings&) = delete;
  WatchedListings& operator=(const WatchedListings&) = delete;

  // True with *names the kept listing of dir for pattern, still valid.
  bool Find(const std::string& dir, const std::string& pattern, std::vector<std::string>* names);
  // Call before listing dir afresh: true when the listing that follows
  // may be kept (the directory is watched from now on).
  bool Watch(const std::string& dir);
  // Keeps the fresh listing of dir for pattern (after Watch gave true).
  void Keep(const std::string& dir, const std::string& pattern, std::vector<std::string> names);

 private:
  struct Watched {
    int wd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    std::map<std::string, std::vector<std::string>> listings;  // by pattern
  };
  // Reads every event queued and drops the listings they touch.
  void TakeEvents();
  void Forget(int wd);

  int fd_ = -2;  // the inotify descriptor; -2 not made yet, -1 none to be had
  std::map<std::string, Watched> dirs_;
};

}  // namespace js
