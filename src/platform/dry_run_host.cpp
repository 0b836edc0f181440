/*
 * Decides for each changing call whether it is real or acted out. InScratch makes the path
 * absolute through Normalised and compares it with the scratch prefix; a match goes on to the
 * target. Elsewhere the answer comes from questions that change nothing, such as FileExists, or is
 * plain success, and a file opened for writing becomes a DroppingFile. Nothing acted out is
 * recorded, so later questions still see the disk as it is.
 */
#include "platform/dry_run_host.h"

#include <utility>
#include <vector>

namespace js {

namespace {

// The path made absolute against dir, with "." and ".." resolved as text.
std::string Normalised(const std::string& dir, const std::string& path) {
  // With dir "/a/c/" and path "../b" this gives "/a/c//../b"; the empty part is skipped, ".."
  // takes back "c", and the result is "/a/b".
  const std::string full = !path.empty() && path[0] == '/' ? path : dir + "/" + path;
  std::vector<std::string> parts;
  size_t start = 0;
  // With <= the text after the last slash is handled too, even when it is empty; start then
  // becomes size + 1 and ends the loop.
  while (start <= full.size()) {
    size_t slash = full.find('/', start);
    if (slash == std::string::npos) slash = full.size();
    const std::string part = full.substr(start, slash - start);
    if (part == "..") {
      // At the root ".." stays at the root, as in a real path.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

// A file outside the scratch directory: reads come from the real file (if
// any), writes are taken and dropped.
class DroppingFile : public File {
 public:
  // real is null for a file that is only created or appended to; reads then find the end at once.
  explicit DroppingFile(std::unique_ptr<File> real = nullptr) : real_(std::move(real)) {}
  Status Read(void* buf, size_t n, size_t* got) override {
    if (real_) return real_->Read(buf, n, got);
    *got = 0;
    return Status::Ok();
  }
  Status Write(const void*, size_t n) override {
    // Counted for Size() when there is no real file. With one, Size() gives the real length and
    // dropped bytes do not show in it.
    written_ += static_cast<int64_t>(n);
    return Status::Ok();
  }
  Status Seek(int64_t offset) override { return real_ ? real_->Seek(offset) : Status::Ok(); }
  Status Size(int64_t* size) override {
    if (real_) return real_->Size(size);
    *size = written_;
    return Status::Ok();
  }
  Status Sync() override { return Status::Ok(); }
  Status Close() override { return real_ ? real_->Close() : Status::Ok(); }

 private:
  std::unique_ptr<File> real_;
  int64_t written_ = 0;
};

Status Exists(const std::string& path) {
  return Status::Error(kDosAccessDenied, "dry run: " + path + " exists");
}

}  // namespace

DryRunHost::DryRunHost(Host& base, std::string scratch)
    : HostWrapper(base), scratch_(std::move(scratch)) {
  // InScratch compares prefixes, so the slash must be there. The rest is kept as given, not
  // normalised: a "." or ".." in it would never match.
  if (scratch_.empty() || scratch_.back() != '/') scratch_.push_back('/');
}

bool DryRunHost::InScratch(const std::string& path) {
  // The current directory is asked each time, since it may have changed. The added "/" lets the
  // scratch directory itself match "/tmp/s/", while "/tmp/s2" does not.
  return (Normalised(target().CurrentDir(), path) + "/").starts_with(scratch_);
}

Status DryRunHost::OpenFile(const std::string& path, OpenMode mode,
                            std::unique_ptr<File>* file) {
  if (InScratch(path) || mode == OpenMode::kReadOnly || mode == OpenMode::kReadAny)
    return target().OpenFile(path, mode, file);
  // A failure below leaves the caller with no file rather than an earlier one.
  file->reset();
  std::unique_ptr<File> real;
  switch (mode) {
    case OpenMode::kReadWrite: {
      // Opened for real so that a missing or forbidden file fails with the target's own status,
      // and so that reads see its contents.
      Status status = target().OpenFile(path, OpenMode::kReadWrite, &real);
      if (!status.ok()) return status;
      break;
    }
    case OpenMode::kCreateNew:
      if (target().FileExists(path)) {
        return Status::Error(kDosFileExists, "dry run: " + path + " exists");
      }
      break;
    case OpenMode::kAppend:
      if (!target().FileExists(path)) {
        return Status::Error(kDosFileNotFound, "dry run: " + path + " is missing");
      }
      break;
    case OpenMode::kCreate:
    // Both read modes have returned before the switch.
    case OpenMode::kReadOnly:
    case OpenMode::kReadAny:
      break;
  }
  *file = std::make_unique<DroppingFile>(std::move(real));
  return Status::Ok();
}

Status DryRunHost::DeleteFile(const std::string& path) {
  return InScratch(path) ? target().DeleteFile(path) : Status::Ok();
}

Status DryRunHost::RenameReplace(const std::string& from, const std::string& to) {
  if (InScratch(to)) return target().RenameReplace(from, to);
  return InScratch(from) ? target().DeleteFile(from) : Status::Ok();
}

Status DryRunHost::RenameNoReplace(const std::string& from, const std::string& to) {
  if (InScratch(to)) return target().RenameNoReplace(from, to);
  // Tested before the delete below, so a refused rename leaves the scratch file in place.
  if (target().FileExists(to)) return Exists(to);
  return InScratch(from) ? target().DeleteFile(from) : Status::Ok();
}

Status DryRunHost::SyncDirectory(const std::string& dir) {
  return InScratch(dir) ? target().SyncDirectory(dir) : Status::Ok();
}

// Skipped for scratch paths too, unlike SyncDirectory.
Status DryRunHost::SyncFileSystem(const std::string&) { return Status::Ok(); }

Status DryRunHost::TryLock(const std::string& path, std::unique_ptr<HeldLock>* lock) {
  // An existing file is locked for real even outside scratch; otherwise the caller gets a plain
  // HeldLock, so that it still has an object to hold.
  if (InScratch(path) || target().FileExists(path)) return target().TryLock(path, lock);
  *lock = std::make_unique<HeldLock>();
  return Status::Ok();
}

Status DryRunHost::SetOwner(const std::string& path, const FileInfo& owner) {
  return InScratch(path) ? target().SetOwner(path, owner) : Status::Ok();
}

Status DryRunHost::MakeDir(const std::string& path) {
  if (InScratch(path)) return target().MakeDir(path);
  return target().FileExists(path) ? Exists(path) : Status::Ok();
}

Status DryRunHost::RemoveTree(const std::string& path) {
  return InScratch(path) ? target().RemoveTree(path) : Status::Ok();
}

}  // namespace js
