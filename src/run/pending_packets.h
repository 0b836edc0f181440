// Rewritten packets waiting to replace their originals.
//
// The filter writes each rewritten packet under a temporary name and
// queues it here instead of syncing it on its own.  Commit() then makes a
// whole batch durable at once: one file-system sync for every file system
// involved (the spam archive's, each temporary's and each packet's), then
// every queued rename of temporary over packet, then one more sync so the
// new names are on disk too.  Until its rename an original packet is
// untouched, and no rename happens before the spam archive and the
// temporary packets are on stable storage: a crash or kill at any moment
// leaves every message in its packet, or filed and in the new packet.
//
// Commit() must run before anything that depends on a packet's final
// content or name (repacking or deleting a bundle, the inbound hand-over,
// clearing the work directory, the end of the walk).  The filter commits
// on its own when Full().
//
// On a fatal stop (host Exit) the temporaries still queued are deleted;
// the originals are never touched then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"

namespace js {

class PendingPackets {
 public:
  static constexpr size_t kMaxPackets = 256;
  static constexpr int64_t kMaxBytes = int64_t{64} << 20;

  PendingPackets();

  // The name for the next temporary, unique among the queued ones:
  // "JUNKSIFT.TMP", then "JS000001.TMP", "JS000002.TMP" ...  None looks
  // like a packet or an ARCmail bundle to the walk.
  std::string NextTempName() const;

  // Queues "rename temp_path over packet_path".  sync_dirs: directories
  // whose file systems must be synced before the rename (the spam
  // archive's); the temporary's and the packet's directories are added
  // here.  bytes: the temporary's size, for the bound.
  void Add(Host& host, const std::string& temp_path, const std::string& packet_path,
           const std::vector<std::string>& sync_dirs, int64_t bytes);

  bool empty() const { return state_->renames.empty(); }
  size_t size() const { return state_->renames.size(); }
  // True when the queue should be committed before it grows further.
  bool Full() const;

  // Syncs, renames, syncs (see above); the queue is empty afterwards.  A
  // failing sync or rename ends the program with the run-time error stop
  // at "CommitPackets"; packets not yet renamed keep their old content.
  // When a rename cannot cross from the work directory to the packet's
  // (a bind mount), the temporary is copied beside the packet (owner,
  // group and mode too), synced and renamed there.
  void Commit(Host& host);

 private:
  struct Rename {
    std::string temp_path;
    std::string packet_path;
  };
  struct State {
    std::vector<Rename> renames;
    std::vector<std::string> sync_dirs;  // distinct texts
    int64_t bytes = 0;
    bool hook_registered = false;
  };

  // Shared with the exit hook, which may run after the run's context is
  // gone.
  std::shared_ptr<State> state_;
};

}  // namespace js
