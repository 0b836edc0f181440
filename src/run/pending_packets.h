// Rewritten packets waiting to replace their originals, and what was
// filed in the spam archive for each.
//
// The filter writes each rewritten packet under a temporary name and
// queues it here instead of syncing it on its own.  Queued packets replace
// their originals in batches:
//
//   Commit(): one file-system sync for every file system involved (the
//   spam archive's, each temporary's and each packet's), then every queued
//   rename of temporary over packet, then one more sync so the new names
//   are on disk too.  When it returns, every packet queued so far is in
//   place and durable.
//
//   StartCommit(), when the queue is Full(): the sync of the queued batch
//   is started on the host's sync thread (Host::StartSync) and the filter
//   goes on with the next packets meanwhile; the batch is renamed at the
//   next StartCommit() or Commit(), once that sync is done.  The sync that
//   starts a batch also brings the names of the renames made before it to
//   disk, so a batch costs one sync, not two.
//
// Why nothing is lost, whatever moment a crash, a power cut or a kill
// comes: a rename is made only after a sync that began after its
// temporary and everything the spam archive wrote for its packet were
// written, so a packet's new content and its removed messages are on
// stable storage before its name points at the new content.  Until then
// the name holds the untouched original.  A rename not yet synced may be
// undone by a power cut: the name then holds the original again, whose
// removed messages are also in the spam archive - never lost.  The
// original stays intact until then: the host frees a replaced file only
// once a sync after the rename is done (Host::RenameReplace), so the next
// batch's files cannot take its blocks meanwhile.  Before anything depends
// on a packet's final content or name, the closing sync of Commit() has
// made its rename durable as well.
//
// Commit() must run before anything that depends on a packet's final
// content or name (repacking or deleting a bundle, the inbound hand-over,
// clearing the work directory, the end of the walk, giving up a node's
// busy flag).  The filter calls StartCommit() on its own when Full(),
// after the packet in hand's spam filing, scripts and index records are
// written (filter/spam_archive.h): a batch never holds a packet whose
// filing is only half written.
//
// A packet and its spam copies go together.  While a packet is in hand
// (BeginPacket) the spam archive notes here what it files for it; Add()
// queues the rewrite with that filing, TakeInHand() hands it back when the
// packet is not rewritten after all.  When a queued rename fails (a mail
// directory we may not write), that packet stays as it was: its temporary
// is removed, the other renames go on, and the left-as-it-was handler
// withdraws its filing and says so.  Only a failing sync ends the program
// (run-time error stop at "CommitPackets"): the disk may have lost what was
// written, so no original is replaced after it.
//
// Any other stop (a fatal stop elsewhere, through the host's Exit, once
// RegisterExitCommit ran): the queued rewrites, all fully written, are
// committed before the program ends (the sync under way waited for, then
// synced, renamed, synced), so packets and spam archive agree; the packet
// in hand, not rewritten, goes to the handler as left as it was.  After a
// failed sync the temporaries are removed instead, and the originals stay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "support/phase_clock.h"

namespace js {

// What the spam archive filed for a packet (or a bundle).
struct FiledSpam {
  std::vector<std::string> paths;  // spam packets, moved and copied ones
  int32_t removed = 0;             // how many of them count as removed
  bool empty() const { return paths.empty(); }
  void Add(const std::string& path, bool counted) {
    paths.push_back(path);
    if (counted) ++removed;
  }
};

class PendingPackets {
 public:
  static constexpr size_t kMaxPackets = 256;
  static constexpr int64_t kMaxBytes = int64_t{64} << 20;

  // For a packet that stays as it was after all (see above): its path, why,
  // and what was filed for it.
  using LeftHandler =
      std::function<void(const std::string& packet_path, const Status& why, const FiledSpam& filed)>;

  // phases, when given, is charged with the syncs and the renames.
  explicit PendingPackets(PhaseClock* phases = nullptr);

  void SetLeftHandler(LeftHandler handler) { state_->left = std::move(handler); }
  // Writes the line that names the file system whose sync failed, before
  // the fatal stop.
  void SetFatalNote(std::function<void(const std::string& line)> note) {
    state_->fatal_note = std::move(note);
  }

  // Called at the end of every Commit() that succeeded: every packet
  // queued so far is in place and durable.
  void SetCommittedHandler(std::function<void()> committed) {
    state_->committed = std::move(committed);
  }

  // The packet in hand, and what the spam archive files for it.
  void BeginPacket(const std::string& packet_path);
  void NoteFiled(const std::string& spam_path, bool counted);
  // Ends the packet in hand without queuing it: its filing is the caller's.
  FiledSpam TakeInHand();

  // The name for the next temporary, unique among those in flight:
  // "JUNKSIFT.TMP", then "JS000001.TMP", "JS000002.TMP" ... up to
  // "JS000999.TMP" and round again (at most two batches are in flight).
  // None looks like a packet or an ARCmail bundle to the walk.
  std::string NextTempName() const;
  // True for every name NextTempName() gives.
  static bool IsTempName(const std::string& name);

  // Queues "rename temp_path over packet_path" with the filing of the
  // packet in hand (which ends).  sync_dirs: directories whose file systems
  // must be synced before the rename (the spam archive's); the
  // temporary's and the packet's directories are added here.  bytes: the
  // temporary's size, for the bound.
  void Add(Host& host, const std::string& temp_path, const std::string& packet_path,
           const std::vector<std::string>& sync_dirs, int64_t bytes);

  // Nothing queued, nothing in flight.
  bool empty() const { return state_->renames.empty() && state_->syncing.empty(); }
  // Queued packets, not counting a batch whose sync is under way.
  size_t size() const { return state_->renames.size(); }
  // True when the queue should be committed before it grows further.
  bool Full() const;

  // Renames the batch whose sync is done (waiting for it), then starts the
  // sync of the queued packets and returns (see above).
  void StartCommit(Host& host);

  // Syncs, renames, syncs (see above); nothing is queued or in flight
  // afterwards.  When a rename cannot cross from the work directory to the
  // packet's (a bind mount), the temporary is copied beside the packet
  // (owner, group and mode too), synced and renamed there.
  void Commit(Host& host);

  // Makes every exit through the host commit what is queued (see above).
  void RegisterExitCommit(Host& host);

 private:
  struct Rename {
    std::string temp_path;
    std::string packet_path;
    FiledSpam filed;
  };
  struct State {
    std::vector<Rename> renames;         // queued
    std::vector<std::string> sync_dirs;  // for the queued ones; distinct texts
    int64_t bytes = 0;                   // of the queued ones
    std::vector<Rename> syncing;         // the batch whose sync is under way
    std::vector<std::string> syncing_dirs;
    std::unique_ptr<SyncUnderWay> sync;
    std::vector<std::string> renamed_dirs;  // renames made since the last sync
    size_t next_temp = 0;                // counts the temporary names given
    std::string in_hand;                 // the packet being filtered, or empty
    FiledSpam in_hand_filed;
    LeftHandler left;
    std::function<void(const std::string&)> fatal_note;
    std::function<void()> committed;
    bool hook_registered = false;
    bool sync_failed = false;            // what was written may be lost
    PhaseClock* phases = nullptr;        // charged with syncs and renames
    PhaseClock no_phases;                // when none is given
  };
  static constexpr size_t kTempNameCycle = 1000;  // > 2 * kMaxPackets
  static_assert(kTempNameCycle > 2 * kMaxPackets);

  static PhaseClock& Phases(State& state);
  // Renames each; a failure leaves that packet to the left handler.
  // dirs: the batch's directories, whose names now need a sync.
  static void RenameAll(Host& host, State& state, std::vector<Rename> renames,
                        const std::vector<std::string>& dirs);
  // Waits for the sync under way, if any, and renames its batch.
  static Status FinishSyncing(Host& host, State& state, std::string* failed);
  // Everything queued and in flight in place and durable.  *failed: the
  // directory whose file system failed to sync.
  static Status TryCommit(Host& host, State& state, std::string* failed);
  // The fatal stop after a failed sync.
  [[noreturn]] void Stop(Host& host, const Status& status, const std::string& failed);

  // Shared with the exit hook, which may run after the run's context is
  // gone.
  std::shared_ptr<State> state_;
};

}  // namespace js
