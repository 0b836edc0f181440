#include "run/run_store.h"

#include <utility>

#include "platform/sqlite_db.h"
#include "support/upper_case.h"

namespace js {

namespace {

std::string WhyText(const Status& status) {
  if (IsDbLocked(status)) return "locked by another program";
  if (IsDbFull(status)) return "the disk is full";
  if (IsDbNotWritable(status)) return "cannot be written here";
  if (IsDbDamaged(status)) return "damaged";
  return ReasonText(status);
}

}  // namespace

RunStore::RunStore(Host& host, const RunSettings& settings, int64_t now, Output& output)
    : output_(output),
      now_(now),
      path_(settings.home_dir + std::string(StateStore::kFileName)),
      decisions_(settings.flood_rules.floods, settings.flood_rules.cross_post),
      settings_(settings),
      numbers_(std::make_shared<OriginAreaNumbers>()),
      keying_(settings, numbers_) {
  Retention retention;
  retention.window_hours = settings.flood_rules.LongestWindowHours();
  retention.stats_days = settings.config.stats_days;
  std::string moved_aside;
  const StateStore::Mode mode =
      settings.dry_run ? StateStore::Mode::kReadOnly : StateStore::Mode::kReadWrite;
  Status status = StateStore::Open(host, path_, mode, retention, now, &store_, &moved_aside);
  if (!status.ok()) {
    store_.reset();
    Fail("not opened", status);
    return;
  }
  if (!moved_aside.empty()) {
    output_.LogLine(false, "! " + path_ + " was damaged: moved to " + moved_aside +
                               ", a new one started (flood rules see no earlier runs)");
  }
  history_ =
      std::make_unique<StoreFloodHistory>(*store_, now, settings.flood_rules.LongestWindowHours());
  store_->SetOriginAreaNames([numbers = numbers_](uint32_t origin_area, std::string* out) {
    numbers->AppendKey(origin_area, out);
  });
  OpenBatch();
}

RunStore::~RunStore() {
  if (store_) store_->AbandonBatch();
}

// A read-write store keeps its batch open between flushes: the flood
// rules' reads then run inside one transaction instead of locking the
// file for each.  They see this run's own committed rows too, which they
// never count twice: a key is asked once, before any of its messages is
// recorded (rules/flood_limits.h).
void RunStore::OpenBatch() {
  if (!store_ || store_->mode() != StateStore::Mode::kReadWrite) return;
  Status status = store_->BeginBatch();
  if (!status.ok()) Fail("not written", status);
}

void RunStore::Fail(std::string_view what, const Status& status) {
  if (failed_) return;
  failed_ = true;
  output_.LogLine(false, "! " + path_ + " " + std::string(what) + " (" + WhyText(status) +
                             "): this run goes on without flood rules and statistics");
  if (store_) store_->AbandonBatch();
  history_.reset();
  store_.reset();
  pending_removals_.clear();
}

std::optional<FloodRemoval> RunStore::CheckFlood(const PackedMessage& message,
                                                 const MatchResult& kill, PacketZones zones) {
  if (!flood_on()) return std::nullopt;
  return CheckFlood(keying_.KeyOf(message, kill, zones));
}

std::optional<FloodRemoval> RunStore::CheckFlood(const std::optional<FloodKey>& key) {
  if (!flood_on() || !key) return std::nullopt;
  // A message an earlier run counted (left in the outbound or in a packet
  // the tosser has not taken, or put back by the operator) is met again:
  // it is neither counted again nor removed, and its row is kept on.
  const bool counted = history_->Counted(key->identity);
  std::optional<FloodRemoval> removal;
  if (!counted) {
    removal =
        decisions_.Decide(*history_, key->origin, key->area, key->origin_area, key->fingerprint);
  }
  if (!history_->failure().ok()) {
    Fail("not read", history_->failure());
    return std::nullopt;
  }
  // Read-only, the store takes these and keeps nothing.
  Status status = store_->RecordCounted(key->identity, now_);
  if (status.ok() && !counted) {
    status = store_->RecordMessage(key->origin_area, key->fingerprint, now_);
  }
  if (!status.ok()) {
    Fail("not written", status);
    return std::nullopt;
  }
  return counted ? std::nullopt : removal;
}

void RunStore::NoteRemoval(RemovalRecord removal) {
  removal.time = now_;
  removal.area = UpCaseText(removal.area);
  removals_.push_back(removal);
  if (store_ && store_->mode() == StateStore::Mode::kReadWrite) {
    pending_removals_.push_back(std::move(removal));
  }
}

void RunStore::Flush() {
  if (!store_ || store_->mode() != StateStore::Mode::kReadWrite) return;
  if (store_->BatchEmpty() && pending_removals_.empty() && !run_row_) return;
  Status status;
  for (size_t i = 0; status.ok() && i < pending_removals_.size(); ++i) {
    status = store_->RecordRemoval(pending_removals_[i]);
  }
  if (status.ok() && run_row_) status = store_->RecordRun(*run_row_);
  if (status.ok()) status = store_->CommitBatch();
  if (!status.ok()) {
    Fail("not written", status);
    return;
  }
  pending_removals_.clear();
  const bool last = run_row_.has_value();
  run_row_.reset();
  if (!last) OpenBatch();
}

void RunStore::FinishRun(const std::string& mask, const RunCounters& counters) {
  if (!store_) return;
  StoredRun run;
  run.time = now_;
  run.mask = mask;
  run.seen = counters.message_count;
  int64_t removed = 0;
  for (const RemovalRecord& removal : removals_) {
    ++run.removed[static_cast<int>(removal.kind)];
    ++removed;
  }
  run.kept = run.seen > removed ? run.seen - removed : 0;
  run_row_ = run;
  Flush();
}

RemovalKind KindOfRemoval(const MatchResult& kill, bool address_rule) {
  if (kill.from || kill.to || kill.area) return RemovalKind::kName;
  if (kill.subject || kill.kludge || kill.text) return RemovalKind::kText;
  if (address_rule) return RemovalKind::kAddress;
  return RemovalKind::kText;
}

}  // namespace js
