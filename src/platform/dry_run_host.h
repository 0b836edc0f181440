// The host of a dry run: it reads everything as the base host does but
// changes nothing outside its scratch directory.  Below the scratch
// directory files and directories are created, written, renamed and
// removed for real (bundles are unpacked and packets rewritten there).
// Everywhere else every change is only acted out, answering as the base
// host would so that the run takes the same course and writes the same
// lines:
// - a file opened for writing takes its bytes and drops them (one opened
//   for reading still reads the real file); creating a file that exists
//   exclusively, or appending to a missing one, fails as it would;
// - deleting, making a directory and syncing succeed without effect;
// - a lock whose file is missing is not taken (taking it would create the
//   file); other locks are held as in a real run;
// - a rename from the scratch directory to elsewhere removes the scratch
//   file (it has left), other renames leave both names as they are; a
//   rename that would not replace fails when the target exists.
// Paths are compared as written, made absolute against the current
// directory; child processes run as they are (the run starts only the
// unpack commands, in the scratch directory).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"

namespace js {

class DryRunHost : public HostWrapper {
 public:
  // scratch: an absolute directory with a trailing "/".
  DryRunHost(Host& base, std::string scratch);

  Status OpenFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  Status DeleteFile(const std::string& path) override;
  Status RenameReplace(const std::string& from, const std::string& to) override;
  Status RenameNoReplace(const std::string& from, const std::string& to) override;
  Status SyncDirectory(const std::string& dir) override;
  Status SyncFileSystem(const std::string& path) override;
  Status SetOwner(const std::string& path, const FileInfo& owner) override;
  // Locks like a real run, except where the lock would create its file.
  Status TryLock(const std::string& path, std::unique_ptr<HeldLock>* lock) override;
  Status MakeDir(const std::string& path) override;
  Status RemoveTree(const std::string& path) override;
  // Searches change nothing: the base host's own answers, kept listings
  // included.
  Status FindFileNames(const std::string& dir, const std::string& pattern,
                       std::vector<std::string>* names) override {
    return target().FindFileNames(dir, pattern, names);
  }

  // True when path (made absolute) lies below the scratch directory.
  bool InScratch(const std::string& path);

 private:
  std::string scratch_;
};

}  // namespace js
