/*
 * Replaces packets by their rewritten temporaries in batches, each synced before its renames. Add
 * queues a finished temporary, StartCommit starts a sync of the queue, and the next StartCommit or
 * Commit waits for that sync and renames the batch over its originals, so one batch can sync while
 * another gathers. A failed sync ends in a fatal stop, and CommitAtStop then deletes the
 * temporaries still listed; without such a failure it commits them. The record of spam filed from
 * a packet travels with its rename, so that the left callback gets it when the packet could not be
 * replaced.
 */
#include "run/pending_packets.h"

#include <algorithm>

#include "support/number_text.h"
#include "support/paths.h"

namespace js {

namespace {

constexpr const char* kCommitPackets = "CommitPackets";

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
    // With /in and /work on one file system and /spam on another, /in and /spam are chosen: one
    // sync covers everything on a file system.
    const bool known = std::any_of(chosen.begin(), chosen.end(), [&](const std::string& c) {
      return host.SameFileSystem(c, dir);
    });
    if (!known) chosen.push_back(dir);
  }
  return chosen;
}

// The first failing sync, or ok; *failed names its directory.
Status SyncAll(Host& host, const std::vector<std::string>& file_systems, std::string* failed) {
  for (const std::string& dir : file_systems) {
    Status status = host.SyncFileSystem(dir);
    if (!status.ok()) {
      *failed = dir;
      return status;
    }
  }
  return Status::Ok();
}

// Copies the file at from into a new file at to and syncs it.  No file is
// left at to when it fails.
Status CopySynced(Host& host, const std::string& from, const std::string& to) {
  std::unique_ptr<File> in, out;
  Status status = host.OpenFile(from, OpenMode::kReadOnly, &in);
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
  // The contents must be on disk before the caller renames the copy, or a power cut could leave
  // the packet's name on an incomplete file.
  if (status.ok()) status = out->Sync();
  if (status.ok()) status = out->Close();
  FileInfo owner;
  // Carries the source's owner over to the new file; a failure here does not fail the copy.
  if (status.ok() && host.GetFileInfo(from, &owner).ok()) (void)host.SetOwner(to, owner);
  if (!status.ok()) {
    out.reset();
    (void)host.DeleteFile(to);
  }
  return status;
}

// Renames temp over packet; across a bind mount through a synced copy
// beside the packet (the temporary's own name is unique among the queued
// ones).
Status Replace(Host& host, const std::string& temp_path, const std::string& packet_path) {
  Status status = host.RenameReplace(temp_path, packet_path);
  // Only a rename across devices is worth a copy. After any other failure the temporary is still
  // there, and RenameAll deletes it.
  if (status.code() != kDosNotSameDevice) return status;
  // The copy lies in the packet's own directory, so the second rename stays on one mount and the
  // packet is still replaced in a single step.
  const std::string beside = DirectoryPart(packet_path) + NameOf(temp_path);
  status = CopySynced(host, temp_path, beside);
  if (status.ok()) {
    status = host.RenameReplace(beside, packet_path);
    if (!status.ok()) (void)host.DeleteFile(beside);
  }
  if (status.ok()) (void)host.DeleteFile(temp_path);
  return status;
}

}  // namespace

PendingPackets::PendingPackets(PhaseClock* phases) : state_(std::make_unique<State>()) {
  state_->phases = phases;
}

void PendingPackets::BeginPacket(const std::string& packet_path) {
  state_->in_hand = packet_path;
  state_->in_hand_filed = FiledSpam{};
}

void PendingPackets::NoteFiled(const std::string& spam_path, bool counted) {
  state_->in_hand_filed.Add(spam_path, counted);
}

FiledSpam PendingPackets::TakeInHand() {
  FiledSpam filed = std::move(state_->in_hand_filed);
  state_->in_hand_filed = FiledSpam{};
  state_->in_hand.clear();
  return filed;
}

std::string PendingPackets::NextTempName() const {
  const size_t n = state_->next_temp % kTempNameCycle;
  // Count 0 gives the plain name, count 7 gives JS000007.TMP, and a count of kTempNameCycle starts
  // over. Only Add moves the count on, so a temporary that was never queued has its name given out
  // again.
  if (n == 0) return "JUNKSIFT.TMP";
  return "JS" + ZeroPadNumber(static_cast<int32_t>(n), 6) + ".TMP";
}

bool PendingPackets::IsTempName(const std::string& name) {
  if (name == "JUNKSIFT.TMP") return true;
  // The length is tested first, which keeps the fixed positions below within the name:
  // JS000007.TMP passes, JS7.TMP does not.
  if (name.size() != 12 || name.compare(0, 2, "JS") != 0 || name.compare(8, 4, ".TMP") != 0) {
    return false;
  }
  return std::all_of(name.begin() + 2, name.begin() + 8,
                     [](char c) { return c >= '0' && c <= '9'; });
}

void PendingPackets::Add(const std::string& temp_path, const std::string& packet_path,
                         const std::vector<std::string>& sync_dirs, int64_t bytes) {
  State& state = *state_;
  // TakeInHand also clears the packet in hand, so CommitAtStop does not report a queued packet as
  // stopped half-way.
  state.renames.push_back(Rename{temp_path, packet_path, TakeInHand()});
  for (const std::string& dir : sync_dirs) AddDistinct(&state.sync_dirs, dir);
  AddDistinct(&state.sync_dirs, DirectoryPart(temp_path));
  AddDistinct(&state.sync_dirs, DirectoryPart(packet_path));
  state.bytes += bytes;
  ++state.next_temp;
}

// Counts the gathering queue only; a batch already being synced has left both figures.
bool PendingPackets::Full() const {
  return state_->renames.size() >= kMaxPackets || state_->bytes >= kMaxBytes;
}

PhaseClock& PendingPackets::Phases(State& state) {
  return state.phases != nullptr ? *state.phases : state.no_phases;
}

void PendingPackets::RenameAll(Host& host, State& state, std::vector<Rename> renames,
                               const std::vector<std::string>& dirs) {
  // A packet that cannot be replaced does not stop the batch: its temporary is deleted, the left
  // callback is told, and the next one follows.
  PhaseScope phase(Phases(state), Phase::kReplace);
  for (const Rename& r : renames) {
    Status status = Replace(host, r.temp_path, r.packet_path);
    if (status.ok()) continue;
    (void)host.DeleteFile(r.temp_path);
    if (state.left) state.left(r.packet_path, status, r.filed);
  }
  // Remembered because the new names themselves are not yet synced; a later sync must include
  // these directories.
  for (const std::string& dir : dirs) AddDistinct(&state.renamed_dirs, dir);
}

Status PendingPackets::FinishSyncing(Host& host, State& state, std::string* failed) {
  if (!state.sync) return Status::Ok();
  Status status;
  {
    PhaseScope phase(Phases(state), Phase::kSync);
    status = state.sync->Wait(failed);
  }
  // Dropped whatever the outcome, so one sync is not waited for twice.
  state.sync.reset();
  std::vector<Rename> renames;
  renames.swap(state.syncing);
  std::vector<std::string> dirs;
  dirs.swap(state.syncing_dirs);
  if (!status.ok()) {
    // The originals stay; so does the batch, for the shutdown to remove.
    state.sync_failed = true;
    state.syncing.swap(renames);
    return status;
  }
  RenameAll(host, state, std::move(renames), dirs);
  return Status::Ok();
}

Status PendingPackets::TryCommit(Host& host, State& state, std::string* failed) {
  // The batch started earlier is finished first, so packets are replaced in the order they were
  // queued.
  Status status = FinishSyncing(host, state, failed);
  if (!status.ok()) return status;
  PhaseScope phase(Phases(state), Phase::kSync);
  if (!state.renames.empty()) {
    // The queued temporaries and their spam archive reach the disk before
    // any of their originals is replaced (with the names of the renames
    // made before).
    std::vector<std::string> dirs = state.sync_dirs;
    for (const std::string& dir : state.renamed_dirs) AddDistinct(&dirs, dir);
    status = SyncAll(host, OnePerFileSystem(host, dirs), failed);
    if (!status.ok()) {
      state.sync_failed = true;
      return status;
    }
    std::vector<Rename> renames;
    renames.swap(state.renames);
    state.sync_dirs.clear();
    state.bytes = 0;
    RenameAll(host, state, std::move(renames), dirs);
  }
  if (state.renamed_dirs.empty()) return Status::Ok();
  // The new names reach the disk too.
  status = SyncAll(host, OnePerFileSystem(host, state.renamed_dirs), failed);
  state.renamed_dirs.clear();
  if (!status.ok()) {
    state.sync_failed = true;
    return status;
  }
  state.next_temp = 0;  // nothing in flight: the names start again
  return Status::Ok();
}

FatalStop PendingPackets::StartCommit(Host& host) {
  State& state = *state_;
  std::string failed;
  Status status = FinishSyncing(host, state, &failed);
  if (!status.ok()) return Stop(status, failed);
  if (state.renames.empty()) return {};
  // One sync brings the queued batch to disk and the names of the renames
  // just made; the batch is renamed when it is done.
  for (const std::string& dir : state.renamed_dirs) AddDistinct(&state.sync_dirs, dir);
  state.renamed_dirs.clear();
  // The batch keeps its own list while new packets gather in renames. The temporary names do not
  // start again here, since the files of this batch still bear theirs.
  state.syncing.swap(state.renames);
  state.syncing_dirs.swap(state.sync_dirs);
  state.sync_dirs.clear();
  state.bytes = 0;
  state.sync = host.StartSync(OnePerFileSystem(host, state.syncing_dirs));
  return {};
}

FatalStop PendingPackets::Commit(Host& host) {
  std::string failed;
  Status status = TryCommit(host, *state_, &failed);
  if (!status.ok()) return Stop(status, failed);
  // Called only when the renames have been tried and their directories synced, not after
  // StartCommit.
  if (state_->committed) state_->committed();
  return {};
}

FatalStop PendingPackets::Stop(const Status& status, const std::string& failed) {
  if (state_->fatal_note) {
    state_->fatal_note("! Cannot sync the file system of " + failed + ": " + ReasonText(status));
  }
  return FatalStop(status.number(), kCommitPackets);
}

void PendingPackets::CommitAtStop(Host& host) {
  State& s = *state_;
  std::string failed;
  // TryCommit may set sync_failed itself, so the flag is tested afresh below instead of in an else
  // branch.
  if (!s.sync_failed) (void)TryCommit(host, s, &failed);
  if (s.sync_failed) {
    // The disk may have lost what was written: the originals stay.
    if (s.sync) (void)s.sync->Wait(&failed);
    s.sync.reset();
    for (const Rename& r : s.syncing) (void)host.DeleteFile(r.temp_path);
    for (const Rename& r : s.renames) (void)host.DeleteFile(r.temp_path);
    s.syncing.clear();
    s.renames.clear();
  }
  // Still set only for a packet begun but neither queued nor taken; it is reported with the spam
  // filed from it so far.
  if (!s.in_hand.empty() && s.left) {
    s.left(s.in_hand, Status::Error(kDosInvalidFunction, "stopped", "the run stopped"),
           s.in_hand_filed);
  }
  s.in_hand.clear();
}

}  // namespace js
