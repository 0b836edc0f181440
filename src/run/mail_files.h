// The mail files of one run, as the walk meets them: that each is handled
// once, and which file to read and change for each.
//
// A mail file that is a symbolic link holds its mail in the target.  The
// link is followed only to a target inside the mail directory tree (the
// real path of the mask's directory and everything below it): the run then
// reads, rewrites, repacks, hands over or deletes the target, never the
// link, which stays a link.  A link that leads out of the tree, or nowhere,
// is not followed: the run would otherwise change a file that is not mail
// of this directory (or none at all).
//
// A file is handled once per run, whether the walk meets it under its own
// name, through a link, or both: a later meeting is passed over silently.
// Files are told apart by their real paths.
#pragma once

#include <set>
#include <string>

#include "platform/host.h"

namespace js {

class MailFiles {
 public:
  // False when the walk met the file at path (absolute) before, under this
  // name or another; the meeting is noted.
  bool FirstMeeting(Host& host, const std::string& path);

  enum class Use {
    kAsFound,   // not a link: the path as found
    kTarget,    // a link into the tree: *target is the file to work on
    kOutside,   // a link out of the tree: leave it (*target: where it leads)
    kDangling,  // a link to nothing (its target may have gone this run)
  };

  // mail_dir: the mask's directory (absolute, trailing "/"); the tree is
  // its real path, fixed at the first call.  path: absolute.  *target
  // receives the file to work on (kAsFound: path itself; kTarget: the
  // target's real path), or for kOutside where the link leads.
  Use Follow(Host& host, const std::string& mail_dir, const std::string& path,
             std::string* target);

 private:
  std::string tree_;            // real path of the mail directory, trailing "/"
  std::set<std::string> seen_;  // real paths met
};

}  // namespace js
