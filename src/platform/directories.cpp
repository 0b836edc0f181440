// What all directories share: the names of FindFileNames listed each
// time; and the wrapper's forwarding.
#include "platform/directories.h"

#include <utility>

namespace js {

// Goes through the virtual FindFiles of this same object, so a decorator that hides a name there
// hides it here too.
Status Directories::FindFileNames(const std::string& dir, const std::string& pattern,
                                  std::vector<std::string>* names) {
  std::vector<DirEntry> entries;
  Status status = FindFiles(dir, pattern, kAttrArchive, &entries);
  // Done even after a failed search, so names from the caller's last call never pass for new ones.
  // The status alone tells a failure from an empty result.
  names->clear();
  // The names keep the order FindFiles gave them; entries is local, so its strings can be moved
  // out.
  for (DirEntry& entry : entries) names->push_back(std::move(entry.name));
  return status;
}

// The target is held by reference and must outlive this object.
Status DirectoriesWrapper::MakeDir(const std::string& path) {
  return target_.MakeDir(path);
}

Status DirectoriesWrapper::ChangeDir(const std::string& path) {
  return target_.ChangeDir(path);
}

std::string DirectoriesWrapper::CurrentDir() {
  return target_.CurrentDir();
}

Status DirectoriesWrapper::MakeTempDir(std::string* path) {
  return target_.MakeTempDir(path);
}

Status DirectoriesWrapper::RemoveTree(const std::string& path) {
  return target_.RemoveTree(path);
}

Status DirectoriesWrapper::FindFiles(const std::string& dir, const std::string& pattern,
                                     int attributes, std::vector<DirEntry>* entries) {
  return target_.FindFiles(dir, pattern, attributes, entries);
}

Status DirectoriesWrapper::ListEntries(const std::string& dir, std::vector<DirEntry>* entries) {
  return target_.ListEntries(dir, entries);
}

Status DirectoriesWrapper::ResolvePath(const std::string& path, std::string* real, bool* is_link) {
  return target_.ResolvePath(path, real, is_link);
}

}  // namespace js
