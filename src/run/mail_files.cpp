#include "run/mail_files.h"

#include "support/paths.h"

namespace js {

namespace {

// The real path of a directory with a trailing "/", or the text as given
// (with its "/") when it cannot be resolved.
std::string RealDirectory(Host& host, const std::string& dir) {
  std::string real;
  bool is_link = false;
  if (!host.ResolvePath(dir, &real, &is_link).ok()) real = dir;
  if (real.empty() || real.back() != '/') real += '/';
  return real;
}

}  // namespace

bool MailFiles::FirstMeeting(Host& host, const std::string& path) {
  std::string real;
  bool is_link = false;
  const Status resolved = host.ResolvePath(path, &real, &is_link);
  if (is_link && !resolved.ok()) return true;  // a dangling link names no file
  if (!is_link) {
    // By its directory's real path: a file that went meanwhile (handed
    // over through a link met before) is still recognised.
    std::string dir, name;
    SplitPath(path, &dir, &name);
    real = RealDirectory(host, dir) + name;
  }
  return seen_.insert(real).second;
}

MailFiles::Use MailFiles::Follow(Host& host, const std::string& mail_dir,
                                 const std::string& path, std::string* target) {
  std::string real;
  bool is_link = false;
  const Status resolved = host.ResolvePath(path, &real, &is_link);
  if (!is_link) {
    *target = path;
    return Use::kAsFound;
  }
  if (!resolved.ok()) return Use::kDangling;
  *target = real;
  if (tree_.empty()) tree_ = RealDirectory(host, mail_dir);
  return real.compare(0, tree_.size(), tree_) == 0 ? Use::kTarget : Use::kOutside;
}

}  // namespace js
