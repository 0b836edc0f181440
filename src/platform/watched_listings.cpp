/*
 * Answers repeated searches of a directory from memory, reading the inotify queue at the start of
 * a lookup. When Find gives false, the caller calls Watch, reads the directory itself and hands
 * the names to Keep. Watch has to come before that read: a change made during it then waits in the
 * queue and drops the listing at the next Find. Nothing here takes a lock, so calls on one
 * instance must not overlap.
 */
#include "platform/watched_listings.h"

#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstring>

#include "platform/wildcard.h"

namespace js {

namespace {

constexpr uint32_t kEntryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t kSelfEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

#ifndef F2FS_SUPER_MAGIC
#define F2FS_SUPER_MAGIC 0xF2F52010
#endif

bool SeenWhole(const struct statfs& fs) {
  // The cast matters where f_type is a signed 32-bit field: the F2FS number has its top bit set
  // and would otherwise arrive negative.
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
      return true;
    default:
      return false;
  }
}

}  // namespace

WatchedListings::~WatchedListings() {
  if (fd_ >= 0) ::close(fd_);
}

bool WatchedListings::Find(const std::string& dir, const std::string& pattern,
                           std::vector<std::string>* names) {
  if (fd_ < 0) return false;
  // The queue is emptied before the look-up, because an event may erase the very entry an iterator
  // points at.
  TakeEvents();
  auto it = dirs_.find(dir);
  if (it == dirs_.end()) return false;
  struct stat st;
  // The watch follows the inode, not the path: renaming a parent directory raises no event here,
  // yet dir may then name another directory.
  if (::stat(dir.c_str(), &st) != 0 || st.st_dev != it->second.dev ||
      st.st_ino != it->second.ino) {
    Forget(it->second.wd);
    return false;
  }
  auto listing = it->second.listings.find(pattern);
  if (listing == it->second.listings.end()) return false;
  *names = listing->second;
  return true;
}

bool WatchedListings::Watch(const std::string& dir) {
  if (fd_ == -2) fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return false;
  struct statfs fs;
  struct stat st;
  if (::statfs(dir.c_str(), &fs) != 0 || !SeenWhole(fs)) return false;
  if (::stat(dir.c_str(), &st) != 0) return false;
  const int wd = ::inotify_add_watch(fd_, dir.c_str(), kEntryEvents | kSelfEvents | IN_ONLYDIR);
  if (wd < 0) return false;
  // What the watch was added to must be what was looked at: a directory
  // swapped in between is not trusted.
  struct stat after;
  if (::stat(dir.c_str(), &after) != 0 || after.st_dev != st.st_dev || after.st_ino != st.st_ino) {
    return false;
  }
  Watched& w = dirs_[dir];
  // Adding a watch to an inode already watched gives the same wd again, so listings for other
  // patterns stay valid and are kept.
  if (w.wd != wd || w.dev != st.st_dev || w.ino != st.st_ino) w.listings.clear();
  w.wd = wd;
  w.dev = st.st_dev;
  w.ino = st.st_ino;
  return true;
}

void WatchedListings::Keep(const std::string& dir, const std::string& pattern,
                           std::vector<std::string> names) {
  auto it = dirs_.find(dir);
  if (it != dirs_.end()) it->second.listings[pattern] = std::move(names);
}

void WatchedListings::TakeEvents() {
  alignas(struct inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got <= 0) return;  // EAGAIN: none left
    for (ssize_t at = 0; at < got;) {
      struct inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      at += static_cast<ssize_t>(sizeof event + event.len);
      // Lost events could have concerned any directory, so every listing goes, while the watches
      // themselves stay in use.
      if (event.mask & IN_Q_OVERFLOW) {
        for (auto& [dir, w] : dirs_) w.listings.clear();
        continue;
      }
      if (event.mask & kSelfEvents) {
        Forget(event.wd);
        continue;
      }
      if (event.len == 0) continue;
      for (auto& [dir, w] : dirs_) {
        if (w.wd != event.wd) continue;
        for (auto listing = w.listings.begin(); listing != w.listings.end();) {
          if (WildcardMatch(listing->first, name)) {
            listing = w.listings.erase(listing);
          } else {
            ++listing;
          }
        }
      }
    }
  }
}

// Goes through the whole map because two paths to one directory share a single wd, and both
// entries end with it.
void WatchedListings::Forget(int wd) {
  for (auto it = dirs_.begin(); it != dirs_.end();) {
    if (it->second.wd == wd) {
      (void)::inotify_rm_watch(fd_, wd);
      it = dirs_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace js
