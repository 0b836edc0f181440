#include "run/read_ahead.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "ftn/message_reader.h"

namespace js {
namespace {

// How often a waiting Take looks for a stop signal.
constexpr auto kStopPoll = std::chrono::milliseconds(100);

}  // namespace

ReadAhead::~ReadAhead() {
  End();
}

void ReadAhead::End() {
  if (!running_) return;
  running_ = false;
  bool ended;
  {
    std::unique_lock<std::mutex> lock(state_->mutex);
    ended = Stop(*state_, lock);
  }
  if (ended) {
    thread_.Join();
  } else {
    thread_.Detach();
  }
}

bool ReadAhead::Stop(State& state, std::unique_lock<std::mutex>& lock) {
  state.stopping = true;
  state.changed.notify_all();
  // Indexing and testing end by themselves; a host call may not.
  state.changed.wait(lock, [&state] { return state.ended || state.phase == Phase::kReading; });
  if (!state.ended) {
    state.changed.wait_for(lock, std::chrono::milliseconds(kAbandonAfterMs),
                           [&state] { return state.ended; });
  }
  return state.ended;
}

bool ReadAhead::Queue(Host& host, Tester tester,
                      const std::vector<std::pair<std::string, std::string>>& names, Keyer keyer) {
  if (!started_) {
    started_ = true;
    state_->host = &host;
    state_->tester = std::move(tester);
    state_->keyer = std::move(keyer);
    if (thread_.Start([state = state_] { Work(state); })) running_ = true;
  }
  if (!running_) return false;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    for (const auto& [name, path] : names) state_->todo.push_back(Request{name, path});
  }
  state_->changed.notify_all();
  return true;
}

void ReadAhead::ReadOne(Host& host, const std::string& path, Result* result) {
  // A name that no longer holds a regular file (a FIFO put in its place,
  // say) fails here at once: the open does not wait for a writer.
  std::unique_ptr<File> file;
  if (!host.OpenFile(path, OpenMode::kReadOnly, &file).ok()) return;
  int64_t size = 0;
  if (!file->Size(&size).ok() || size <= 0 ||
      size > static_cast<int64_t>(PacketBytes::kWholePacketLimit)) {
    return;
  }
  auto bytes = std::make_unique<PacketBytes>();
  if (!bytes->Open(std::move(file)).ok() || !bytes->InMemory()) return;
  result->bytes = std::move(bytes);
}

void ReadAhead::TestOne(const Tester& tester, const Keyer& keyer, Result* result) {
  PacketBytes& bytes = *result->bytes;
  if (!BuildMessageIndex(bytes, &result->index).ok()) return;
  const IndexOutcome outcome = result->index.outcome;
  if (outcome == IndexOutcome::kOk || outcome == IndexOutcome::kDamaged) {
    // The header as FilterPacket reads it: what the file holds of it, the
    // rest zero.
    PacketHeader header;
    const uint8_t* start = nullptr;
    size_t got = 0;
    if (!bytes.View(0, header.bytes.size(), &start, &got).ok()) return;
    std::memcpy(header.bytes.data(), start, got);
    const PacketZones zones = ZonesOf(header);
    PackedMessage message;
    for (size_t k = 1; k <= result->index.count(); ++k) {
      if (!ReadPackedMessage(bytes, result->index, k, &message).ok()) return;
      MatchResult match = tester(message);
      if (keyer) {
        std::optional<FloodKey> flood = keyer(message, match, zones);
        result->matches.push_back(FoundMatch{k, std::move(match), std::move(flood)});
      } else if (match.any()) {
        result->matches.push_back(FoundMatch{k, std::move(match), std::nullopt});
      }
    }
  }
  result->found = true;
}

void ReadAhead::Work(const std::shared_ptr<State>& shared) {
  State& state = *shared;
  std::unique_lock<std::mutex> lock(state.mutex);
  for (;;) {
    // The next packet is read once the ones waiting to be taken leave room
    // (or none waits).
    state.changed.wait(lock, [&state] {
      return state.stopping ||
             (!state.todo.empty() && (state.done.empty() || state.held < kBudget));
    });
    if (state.stopping) break;
    Request request = std::move(state.todo.front());
    state.todo.pop_front();
    state.in_hand = request.name;
    state.phase = Phase::kReading;
    lock.unlock();
    Result result;
    result.name = std::move(request.name);
    ReadOne(*state.host, request.path, &result);
    lock.lock();
    // Stopped meanwhile: the tester may be gone with the run.
    if (state.stopping) break;
    if (result.bytes) {
      state.phase = Phase::kTesting;
      lock.unlock();
      TestOne(state.tester, state.keyer, &result);
      lock.lock();
    }
    state.phase = Phase::kIdle;
    state.in_hand.clear();
    if (result.bytes) state.held += result.bytes->size();
    state.done.push_back(std::move(result));
    state.changed.notify_all();
  }
  state.phase = Phase::kIdle;
  state.ended = true;
  state.changed.notify_all();
}

ReadAhead::Result ReadAhead::PopDone() {
  Result result = std::move(state_->done.front());
  state_->done.pop_front();
  if (result.bytes) state_->held -= result.bytes->size();
  return result;
}

void ReadAhead::DropDoneBefore(const std::string& name) {
  while (!state_->done.empty() && state_->done.front().name != name) (void)PopDone();
}

bool ReadAhead::Take(const std::string& name, PacketBytes& bytes, MessageIndex* index,
                     std::vector<FoundMatch>* matches) {
  if (!running_) return false;
  State& state = *state_;
  Result result;
  {
    std::unique_lock<std::mutex> lock(state.mutex);
    const auto named = [&name](const auto& entry) { return entry.name == name; };
    if (std::none_of(state.done.begin(), state.done.end(), named)) {
      const auto waiting = std::find_if(state.todo.begin(), state.todo.end(), named);
      if (waiting == state.todo.end() && state.in_hand != name) return false;  // a bundle's packet
      // Whatever was queued before name was passed over by the walk: it
      // goes, so the helper comes to name at once.
      if (waiting != state.todo.end()) state.todo.erase(state.todo.begin(), waiting);
    }
    for (;;) {
      DropDoneBefore(name);  // frees room for the helper too
      if (!state.done.empty()) break;
      // A run asked to stop does not wait on the helper: it may sit in a
      // host call that never returns.
      if (state.host->StopSignal() != 0) return false;
      state.changed.notify_all();
      state.changed.wait_for(lock, kStopPoll);
    }
    result = PopDone();
    state.changed.notify_all();
  }
  if (!result.found || !bytes.InMemory() || bytes.size() != result.bytes->size()) return false;
  const size_t size = static_cast<size_t>(bytes.size());
  const uint8_t* mine = nullptr;
  const uint8_t* ahead = nullptr;
  size_t got_mine = 0, got_ahead = 0;
  if (!bytes.View(0, size, &mine, &got_mine).ok() ||
      !result.bytes->View(0, size, &ahead, &got_ahead).ok() || got_mine != size ||
      got_ahead != size || std::memcmp(mine, ahead, size) != 0) {
    return false;
  }
  *index = std::move(result.index);
  *matches = std::move(result.matches);
  return true;
}

}  // namespace js
