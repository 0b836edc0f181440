#include "run/pending_packets.h"

#include <algorithm>

#include "support/paths.h"
#include "support/text.h"

namespace js {

namespace {

constexpr const char* kCommitPackets = "CommitPackets";

std::string DirOf(const std::string& path) {
  std::string dir, file;
  SplitPath(path, &dir, &file);
  return dir;
}

std::string NameOf(const std::string& path) {
  std::string dir, file;
  SplitPath(path, &dir, &file);
  return file;
}

void AddDistinct(std::vector<std::string>* dirs, const std::string& dir) {
  if (std::find(dirs->begin(), dirs->end(), dir) == dirs->end()) dirs->push_back(dir);
}

// One directory per file system among dirs, in their order.
std::vector<std::string> OnePerFileSystem(Host& host, const std::vector<std::string>& dirs) {
  std::vector<std::string> chosen;
  for (const std::string& dir : dirs) {
    const bool known = std::any_of(chosen.begin(), chosen.end(), [&](const std::string& c) {
      return host.SameFileSystem(c, dir);
    });
    if (!known) chosen.push_back(dir);
  }
  return chosen;
}

void SyncAll(Host& host, const std::vector<std::string>& file_systems) {
  for (const std::string& dir : file_systems) {
    Status status = host.SyncFileSystem(dir);
    if (!status.ok()) RuntimeError(host, status.code(), kCommitPackets);
  }
}

// Copies the file at from into a new file at to and syncs it.  No file is
// left at to when it fails.
Status CopySynced(Host& host, const std::string& from, const std::string& to) {
  std::unique_ptr<File> in, out;
  Status status = host.OpenFile(from, OpenMode::kRead, &in);
  if (!status.ok()) return status;
  status = host.OpenFile(to, OpenMode::kCreate, &out);
  if (!status.ok()) return status;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    size_t got = 0;
    status = in->Read(buffer.data(), buffer.size(), &got);
    if (!status.ok() || got == 0) break;
    status = out->Write(buffer.data(), got);
    if (!status.ok()) break;
  }
  if (status.ok()) status = out->Sync();
  if (status.ok()) status = out->Close();
  FileOwner owner;
  if (status.ok() && host.GetOwner(from, &owner).ok()) (void)host.SetOwner(to, owner);
  if (!status.ok()) {
    out.reset();
    (void)host.DeleteFile(to);
  }
  return status;
}

}  // namespace

PendingPackets::PendingPackets() : state_(std::make_shared<State>()) {}

std::string PendingPackets::NextTempName() const {
  const size_t n = state_->renames.size();
  if (n == 0) return "JUNKSIFT.TMP";
  return "JS" + ZeroPadNumber(static_cast<int32_t>(n), 6) + ".TMP";
}

void PendingPackets::Add(Host& host, const std::string& temp_path,
                         const std::string& packet_path,
                         const std::vector<std::string>& sync_dirs, int64_t bytes) {
  State& state = *state_;
  if (!state.hook_registered) {
    state.hook_registered = true;
    // A fatal stop with renames pending: the originals stay as they are;
    // only our own temporaries go.
    std::weak_ptr<State> weak = state_;
    host.AtExit([&host, weak] {
      if (auto s = weak.lock()) {
        for (const Rename& r : s->renames) (void)host.DeleteFile(r.temp_path);
        s->renames.clear();
      }
    });
  }
  state.renames.push_back(Rename{temp_path, packet_path});
  for (const std::string& dir : sync_dirs) AddDistinct(&state.sync_dirs, dir);
  AddDistinct(&state.sync_dirs, DirOf(temp_path));
  AddDistinct(&state.sync_dirs, DirOf(packet_path));
  state.bytes += bytes;
}

bool PendingPackets::Full() const {
  return state_->renames.size() >= kMaxPackets || state_->bytes >= kMaxBytes;
}

void PendingPackets::Commit(Host& host) {
  State& state = *state_;
  if (state.renames.empty()) return;
  const std::vector<std::string> file_systems = OnePerFileSystem(host, state.sync_dirs);
  // The spam archive and every temporary reach the disk before any
  // original is replaced.
  SyncAll(host, file_systems);
  size_t done = 0;
  for (; done < state.renames.size(); ++done) {
    const Rename& r = state.renames[done];
    Status status = host.RenameReplace(r.temp_path, r.packet_path);
    if (status.code() == kDosNotSameDevice) {
      // Same device but no rename between the directories (a bind mount):
      // a synced copy beside the packet takes the temporary's place.
      // The temporary's own name is unique among the queued ones.
      const std::string beside = DirOf(r.packet_path) + NameOf(r.temp_path);
      status = CopySynced(host, r.temp_path, beside);
      if (status.ok()) {
        status = host.RenameReplace(beside, r.packet_path);
        if (!status.ok()) (void)host.DeleteFile(beside);
      }
      if (status.ok()) (void)host.DeleteFile(r.temp_path);
    }
    if (!status.ok()) {
      // What is renamed stays renamed; the exit hook removes the rest.
      state.renames.erase(state.renames.begin(),
                          state.renames.begin() + static_cast<std::ptrdiff_t>(done));
      RuntimeError(host, status.code(), kCommitPackets);
    }
  }
  state.renames.clear();
  state.sync_dirs.clear();
  state.bytes = 0;
  // The new names reach the disk too.
  SyncAll(host, file_systems);
}

}  // namespace js
