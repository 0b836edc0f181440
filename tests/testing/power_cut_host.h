// PowerCutHost: a FaultHost that knows what a power cut would keep, as
// leveldb's fault-injection environment does.  Everything happens in the
// real file system below one root directory; the host follows what the
// program made durable:
//
//   - SyncFileSystem(any path): every name and every file's bytes below
//     the root as they are now (syncfs of the one file system);
//   - SyncDirectory(dir): the names in dir, each naming its file (inode);
//   - File::Sync(): the bytes of that file (not its name).
//
// Before the cut_at-th call that changes names (a file created, a delete, a rename, a directory
// made or removed, a program run, which writes what it likes) the power goes: the tree below the
// root is rolled back to its durable state and the process ends at once with kCutExit.  Names not
// synced vanish or come back (as the same file: same inode and modification time); a file keeps
// only the bytes synced (an empty file when none were, as ext4 leaves it).  With names_survive
// every name stands as it is at the cut instead, only the bytes roll back: the journal of the file
// system committed the names but not the data, the case that leaves renamed packets empty.  A Write
// is no cut point: the bytes it adds are lost at a cut until a sync, so a cut before it leaves what
// a cut after it leaves; the same holds for a sync and the name change after it.  Run it in a
// forked child; with cut_at 0 it only counts the calls (steps()).  The tree as the host is made is
// taken as durable (the test's fixture is on disk).
//
// Only regular files and directories are followed; file identity is the
// inode.  Syncs are never passed on: a cut needs no disk.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "testing/fault_host.h"
#include "testing/temp_dir.h"

namespace js::testing {

class PowerCutHost : public FaultHost {
 public:
  static constexpr int kCutExit = 99;

  PowerCutHost(std::string root, int cut_at, bool names_survive = false)
      : root_(Canonical(root)),
        stash_(root_ + ".stash"),
        cut_at_(cut_at),
        names_survive_(names_survive) {
    std::filesystem::create_directory(stash_);
    SnapshotAll();
  }
  ~PowerCutHost() override {
    std::error_code ec;
    std::filesystem::remove_all(stash_, ec);
  }

  int steps() const { return steps_; }

  // ---- mutating calls -------------------------------------------------------
  Status OpenFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    if (mode == OpenMode::kCreate || mode == OpenMode::kCreateNew) Step();
    if (mode == OpenMode::kCreate) Keep(path);
    Status status = FaultHost::OpenFile(path, mode, file);
    if (!status.ok()) return status;
    struct stat st;
    const uint64_t inode = ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    *file = std::make_unique<CutFile>(std::move(*file), this, inode);
    return status;
  }
  Status DeleteFile(const std::string& path) override {
    Step();
    Keep(path);
    return FaultHost::DeleteFile(path);
  }
  Status RenameReplace(const std::string& from, const std::string& to) override {
    Step();
    Keep(to);
    return FaultHost::RenameReplace(from, to);
  }
  Status RenameNoReplace(const std::string& from, const std::string& to) override {
    Step();
    return FaultHost::RenameNoReplace(from, to);
  }
  Status MakeDir(const std::string& path) override {
    Step();
    return FaultHost::MakeDir(path);
  }
  Status RemoveTree(const std::string& path) override {
    Step();
    Keep(path);
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(path, ec)) {
      Keep(e.path().string());
    }
    return FaultHost::RemoveTree(path);
  }
  ChildResult RunProcess(const std::string& program,
                         const std::vector<std::string>& args) override {
    Step();
    return FaultHost::RunProcess(program, args);
  }

  // ---- syncs ------------------------------------------------------------------
  Status SyncFileSystem(const std::string&) override {
    SnapshotAll();
    return Status::Ok();
  }
  Status SyncDirectory(const std::string& dir) override {
    SnapshotNames(Relative(Canonical(dir)));
    return Status::Ok();
  }

 private:
  struct Name {
    bool directory = false;
    uint64_t inode = 0;
    struct timespec modified = {};
  };
  using Names = std::map<std::string, Name>;

  class CutFile : public File {
   public:
    CutFile(std::unique_ptr<File> real, PowerCutHost* host, uint64_t inode)
        : real_(std::move(real)), host_(host), inode_(inode) {}
    Status Read(void* buf, size_t n, size_t* got) override { return real_->Read(buf, n, got); }
    Status Write(const void* data, size_t n) override { return real_->Write(data, n); }
    Status Seek(int64_t offset) override { return real_->Seek(offset); }
    Status Size(int64_t* size) override { return real_->Size(size); }
    Status Sync() override {
      host_->SnapshotBytes(inode_);
      return Status::Ok();
    }
    Status Close() override { return real_->Close(); }

   private:
    std::unique_ptr<File> real_;
    PowerCutHost* host_;
    uint64_t inode_;
  };

  static std::string Canonical(const std::string& path) {
    std::error_code ec;
    std::string p = std::filesystem::weakly_canonical(path, ec).string();
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
  }
  // "" for the root, "a/b" below it; "\x01" for a path outside.
  std::string Relative(const std::string& path) const {
    if (path == root_) return "";
    if (path.compare(0, root_.size() + 1, root_ + "/") == 0) return path.substr(root_.size() + 1);
    return "\x01";
  }
  std::string Absolute(const std::string& rel) const {
    return rel.empty() ? root_ : root_ + "/" + rel;
  }

  void Step() {
    if (++steps_ == cut_at_) Cut();
  }

  void SnapshotNames(const std::string& rel) {
    if (rel == "\x01") return;
    Names names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(Absolute(rel), ec)) {
      struct stat st;
      if (::lstat(e.path().c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) names[e.path().filename().string()] = Name{true, 0};
      else if (S_ISREG(st.st_mode))
        names[e.path().filename().string()] = Name{false, st.st_ino, st.st_mtim};
    }
    if (ec) durable_names_.erase(rel);
    else durable_names_[rel] = std::move(names);
  }

  void SnapshotBytes(uint64_t inode) {
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_, ec)) {
      struct stat st;
      if (::lstat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_ino == inode) {
        durable_bytes_[inode] = TempDir::ReadFile(e.path().string());
        return;
      }
    }
  }

  void SnapshotAll() {
    durable_names_.clear();
    SnapshotNames("");
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_, ec)) {
      struct stat st;
      if (::lstat(e.path().c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) SnapshotNames(Relative(e.path().string()));
      else if (S_ISREG(st.st_mode))
        durable_bytes_[st.st_ino] = TempDir::ReadFile(e.path().string());
    }
  }

  // A file about to lose a name is kept (hard link) by its inode beside
  // the tree, so that a cut can bring it back as the same file: a crash
  // undoes an unsynced unlink without changing inode or times.
  void Keep(const std::string& path) {
    struct stat st;
    if (Relative(Canonical(path)) == "\x01" || ::lstat(path.c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode)) {
      return;
    }
    (void)::link(path.c_str(), (stash_ + "/" + std::to_string(st.st_ino)).c_str());
  }

  void Restore(const std::string& rel) {
    auto it = durable_names_.find(rel);
    if (it == durable_names_.end()) return;
    for (const auto& [name, node] : it->second) {
      const std::string child = Absolute(rel.empty() ? name : rel + "/" + name);
      if (node.directory) {
        std::filesystem::create_directory(child);
        Restore(rel.empty() ? name : rel + "/" + name);
        continue;
      }
      const std::string kept = stash_ + "/" + std::to_string(node.inode);
      if (::link(kept.c_str(), child.c_str()) != 0) std::ofstream(child, std::ios::binary);
      auto bytes = durable_bytes_.find(node.inode);
      const std::string want = bytes == durable_bytes_.end() ? std::string() : bytes->second;
      if (TempDir::ReadFile(child) != want) {
        std::ofstream out(child, std::ios::binary | std::ios::trunc);
        out << want;
      }
      const struct timespec times[2] = {node.modified, node.modified};
      (void)::utimensat(AT_FDCWD, child.c_str(), times, 0);
    }
  }

  // The power goes: only what was synced stays.
  [[noreturn]] void Cut() {
    if (names_survive_) {
      // The names as they are; durable bytes for every file.
      std::map<std::string, Names> names;
      names.swap(durable_names_);
      SnapshotNames("");
      std::error_code ec;
      for (const auto& e : std::filesystem::recursive_directory_iterator(root_, ec))
        if (e.is_directory()) SnapshotNames(Relative(e.path().string()));
    }
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_, ec))
      Keep(e.path().string());
    for (const auto& e : std::filesystem::directory_iterator(root_, ec))
      std::filesystem::remove_all(e.path(), ec);
    Restore("");
    std::filesystem::remove_all(stash_, ec);
    ::_exit(kCutExit);
  }

  std::string root_;
  std::string stash_;  // files kept by inode, beside the root
  int cut_at_;
  bool names_survive_;
  int steps_ = 0;
  std::map<std::string, Names> durable_names_;  // by directory below the root
  std::map<uint64_t, std::string> durable_bytes_;
};

}  // namespace js::testing
