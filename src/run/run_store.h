// One run's use of JUNKSIFT.DB (run/state_store.h): the flood rules'
// evidence and the statistics rows.
//
// The store is opened once the home directory is locked (it is the home's
// own: two homes never share one), read-only in a dry run.  Every run
// records its run row and one row per removal; with FLOODLIMIT or
// CROSSPOST lines every echomail message is recorded as well, and decided
// by those rules from what earlier runs and this one saw.  A message an
// earlier run counted (by its identity, FloodKey::identity) is met again,
// not a new one: it is neither counted again nor removed by those rules.
//
// The messages are gathered by the store's open batch (counts per origin
// and area, texts, identities: run/flood_batch.h) and written in one
// transaction by Flush(),
// which the run calls each time the rewritten packets' queue was committed
// in full (PendingPackets' committed handler), and at the end of the run.
// So the store is never ahead of the mail: a kill leaves it at worst the
// rows of the packets committed since the last flush behind, and the
// messages a killed run kept uncommitted are met, and counted, once more.
//
// A store that cannot be opened (locked by another program, damaged and
// not replaceable, a read-only place, a full disk), or a read or write
// that fails, gives ONE "! " line; from then on nothing is written or read
// and the flood rules are off: the run goes on with its other rules.  No
// mail is left by it, so the exit status does not change.  A damaged file
// is moved aside and a new store started, with a line naming where it went.
//
// A rule tester that explains one message (the counts a flood rule saw)
// builds a RunStore as a dry run does, read-only, and shows the
// FloodRemoval::log CheckFlood returns: "FLOODLIMIT 20/1h: 2:5020/1234.5
// posted 37 in RU.SPAM".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ftn/message_addresses.h"
#include "ftn/packed_message.h"
#include "platform/host.h"
#include "rules/flood_limits.h"
#include "rules/rules.h"
#include "run/flood_key.h"
#include "run/origin_area_numbers.h"
#include "run/output.h"
#include "run/run_counters.h"
#include "run/run_settings.h"
#include "run/state_store.h"
#include "run/store_flood_history.h"

namespace js {

class RunStore {
 public:
  // Opens the store of settings.home_dir at `now` (epoch seconds); lines go
  // to output.  settings must outlive the store.  Never fails: without a store, flood_on() is
  // false.
  RunStore(Host& host, const RunSettings& settings, int64_t now, Output& output);
  ~RunStore();
  RunStore(const RunStore&) = delete;
  RunStore& operator=(const RunStore&) = delete;

  // True when flood rules are configured and the store answers.
  bool flood_on() const { return store_ != nullptr && decisions_.active(); }
  int64_t now() const { return now_; }

  // Counts one message for the flood rules and says whether they remove
  // it; nothing for netmail, a message whose origin cannot be made out, or
  // with flood_on() false.  kill: the kill tables' result (kind and area).
  std::optional<FloodRemoval> CheckFlood(const PackedMessage& message, const MatchResult& kill,
                                         PacketZones zones);
  // The same for a message keyed already (FloodKeying, on another thread):
  // key is what KeyOf gave for it.
  std::optional<FloodRemoval> CheckFlood(const std::optional<FloodKey>& key);

  // A keying for another thread (the read-ahead's) whose keys CheckFlood
  // takes: it numbers origin and area pairs as this store's own does.
  std::shared_ptr<FloodKeying> NewKeying() const {
    return std::make_shared<FloodKeying>(settings_, numbers_);
  }

  // A message removed by this run.
  void NoteRemoval(RemovalRecord removal);
  const std::vector<RemovalRecord>& removals() const { return removals_; }

  // Writes what was gathered since the last flush in one transaction.
  void Flush();
  // The run's row, then the last flush.
  void FinishRun(const std::string& mask, const RunCounters& counters);

 private:
  void OpenBatch();
  // One "! " line for the first failure; the store is not used after it.
  void Fail(std::string_view what, const Status& status);

  Output& output_;
  int64_t now_;
  std::string path_;
  std::unique_ptr<StateStore> store_;
  std::unique_ptr<StoreFloodHistory> history_;
  FloodDecisions decisions_;
  const RunSettings& settings_;
  std::shared_ptr<OriginAreaNumbers> numbers_;  // shared with every keying
  FloodKeying keying_;
  std::vector<RemovalRecord> pending_removals_;  // since the last flush
  std::vector<RemovalRecord> removals_;          // the whole run's
  std::optional<StoredRun> run_row_;             // written by the last flush
  bool failed_ = false;                          // the "! " line was written
};

// The removal row of a message the kill, address or flood rules removed.
RemovalKind KindOfRemoval(const MatchResult& kill, bool address_rule);

}  // namespace js
