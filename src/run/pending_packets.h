// Rewritten packets waiting to replace their originals, and what was
// filed in the spam archive for each (docs/design.md, "The commit and the
// crash protocol", says why this order loses nothing).
//
// The filter writes each rewritten packet under a temporary name and
// Add()s it here.  Commit() syncs every file system involved, renames
// each queued temporary over its packet and syncs the names: when it
// returns, every packet queued so far is in place and durable.
// StartCommit(), when Full(), starts the sync of the queued batch on the
// host's sync thread; the batch is renamed at the next StartCommit() or
// Commit().  Commit() must run before anything depends on a packet's final
// content or name.  A failed rename leaves that packet as it was (its
// filing withdrawn through the left-as-it-was handler); a failed sync is a
// fatal stop at "CommitPackets" and no original is replaced after it.
// At any fatal stop the run's shutdown calls CommitAtStop: the queued
// rewrites are committed and the packet in hand goes to the handler.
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
  void Add(const std::string& temp_path, const std::string& packet_path,
           const std::vector<std::string>& sync_dirs, int64_t bytes);

  // Nothing queued, nothing in flight.
  bool empty() const { return state_->renames.empty() && state_->syncing.empty(); }
  // Queued packets, not counting a batch whose sync is under way.
  size_t size() const { return state_->renames.size(); }
  // True when the queue should be committed before it grows further.
  bool Full() const;

  // Renames the batch whose sync is done (waiting for it), then starts the
  // sync of the queued packets and returns (see above).  A failed sync
  // is a fatal stop at "CommitPackets".
  FatalStop StartCommit(Host& host);

  // Syncs, renames, syncs (see above); nothing is queued or in flight
  // afterwards.  When a rename cannot cross from the work directory to the
  // packet's (a bind mount), the temporary is copied beside the packet
  // (owner, group and mode too), synced and renamed there.  A failed sync
  // is a fatal stop at "CommitPackets".
  FatalStop Commit(Host& host);

  // The run's shutdown after a fatal stop: commits what is queued and in
  // flight, unless a sync failed (then every temporary is deleted and
  // every original stays), and hands the packet in hand, if any, to the
  // left handler ("the run stopped") with what was filed of it.  Nothing
  // is queued, in flight or in hand afterwards.
  void CommitAtStop(Host& host);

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
  // The fatal stop after a failed sync: its line noted, the stop returned.
  FatalStop Stop(const Status& status, const std::string& failed);

  std::unique_ptr<State> state_;
};

}  // namespace js
