// Directories as the program asks for them: made, changed into, removed
// with what they hold, searched with DOS wildcards and listed; paths
// resolved.  Paths are native host paths with "/".
//
// DirectoriesWrapper passes every call to other Directories, so that a
// decorator overrides only the calls it changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

namespace js {

// DOS search attributes, as the program asks for them.
enum SearchAttr : int {
  kAttrArchive = 1,    // regular files
  kAttrDirectory = 2,  // directories
  kAttrHidden = 4,     // names beginning with "."
};

struct DirEntry {
  std::string name;  // as it is on disk
  bool is_directory = false;
  int64_t size = 0;      // of the file, or of a link's target
  bool is_link = false;  // the name is a symbolic link (followed for the rest
                         // by FindFiles; not by ListEntries)
  bool plain = false;    // ListEntries only: a regular file, not a link,
                         // with no other name (hard link)
};

class Directories {
 public:
  virtual ~Directories() = default;

  // An existing entry of that name gives kDosAccessDenied.  Run as root,
  // the new directory takes the owner and group of the directory it is
  // made in, so that the mail user can go on using it.
  virtual Status MakeDir(const std::string& path) = 0;
  // kDosPathNotFound for a directory that is missing.
  virtual Status ChangeDir(const std::string& path) = 0;
  // The current directory, absolute, with a trailing "/".
  virtual std::string CurrentDir() = 0;
  // Makes a new private directory for scratch work below $TMPDIR (else
  // /tmp); *path receives it, absolute, with a trailing "/".
  virtual Status MakeTempDir(std::string* path) = 0;
  // Removes the entry at path whatever it is: a file, a link (never what
  // it points at), a device, a FIFO, or a directory with everything below
  // it.  A missing entry is no error.
  virtual Status RemoveTree(const std::string& path) = 0;

  // Entries of dir matching the DOS wildcard pattern (case-insensitive,
  // "*.*" matches every name), sorted by name, "." and ".." only with
  // kAttrDirectory.  Fails with kDosPathNotFound for a missing directory;
  // an empty result is ok().
  virtual Status FindFiles(const std::string& dir, const std::string& pattern, int attributes,
                           std::vector<DirEntry>* entries) = 0;
  // The names FindFiles(dir, pattern, kAttrArchive) would give now, for a
  // caller that asks the same of one directory again and again: a name
  // created, deleted or renamed since the last call shows, and so does a
  // change behind a symbolic link among the names.  The default asks
  // this object's FindFiles every time.
  virtual Status FindFileNames(const std::string& dir, const std::string& pattern,
                               std::vector<std::string>* names);
  // Every entry of dir, hidden ones too (not "." and ".."), sorted by name,
  // as it is: a symbolic link is not followed (is_link; its own size), so
  // `plain` tells a plain file from anything else.
  virtual Status ListEntries(const std::string& dir, std::vector<DirEntry>* entries) = 0;

  // Resolves path: *real receives it absolute with every symbolic link
  // resolved (realpath), *is_link whether its last component is itself a
  // symbolic link.  A dangling link gives is_link and kDosFileNotFound.
  virtual Status ResolvePath(const std::string& path, std::string* real, bool* is_link) = 0;
};

// Directories that pass every call to their target.
//
// FindFileNames is the exception: it keeps the default, so a decorator's
// own FindFiles serves every search.  A decorator that does not change
// FindFiles may override it to pass it on.
class DirectoriesWrapper : public virtual Directories {
 public:
  explicit DirectoriesWrapper(Directories& target) : target_(target) {}

  Directories& target() const { return target_; }

  Status MakeDir(const std::string& path) override;
  Status ChangeDir(const std::string& path) override;
  std::string CurrentDir() override;
  Status MakeTempDir(std::string* path) override;
  Status RemoveTree(const std::string& path) override;
  Status FindFiles(const std::string& dir, const std::string& pattern, int attributes,
                   std::vector<DirEntry>* entries) override;
  Status ListEntries(const std::string& dir, std::vector<DirEntry>* entries) override;
  Status ResolvePath(const std::string& path, std::string* real, bool* is_link) override;

 private:
  Directories& target_;
};

}  // namespace js
