#include "run/read_ahead.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "ftn/message_reader.h"

namespace js {

ReadAhead::~ReadAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    gate_->stopping = true;
  }
  changed_.notify_all();
  thread_.Join();
}

bool ReadAhead::Queue(Host& host, Tester tester,
                      const std::vector<std::pair<std::string, std::string>>& names) {
  if (!started_) {
    started_ = true;
    host_ = &host;
    tester_ = std::move(tester);
    if (!thread_.Start([this] { Work(); })) {
      host_ = nullptr;
    } else {
      // An exit in the middle of the run (a fatal stop) ends the process
      // and then the host: the helper must be done with the host first.
      host.AtExit([gate = gate_] {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->stopping = true;
        gate->changed.notify_all();
        gate->changed.wait(lock, [&gate] { return !gate->reading; });
      });
    }
  }
  if (host_ == nullptr) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [name, path] : names) todo_.push_back(Request{name, path});
  }
  changed_.notify_all();
  return true;
}

void ReadAhead::ReadOne(const std::string& path, Result* result) const {
  std::unique_ptr<File> file;
  if (!host_->OpenFile(path, OpenMode::kReadOnly, &file).ok()) return;
  int64_t size = 0;
  if (!file->Size(&size).ok() || size <= 0 ||
      size > static_cast<int64_t>(PacketBytes::kWholePacketLimit)) {
    return;
  }
  result->bytes = std::make_unique<PacketBytes>();
  PacketBytes& bytes = *result->bytes;
  if (!bytes.Open(std::move(file)).ok() || !bytes.InMemory()) return;
  if (!BuildMessageIndex(bytes, &result->index).ok()) return;
  const IndexOutcome outcome = result->index.outcome;
  if (outcome == IndexOutcome::kOk || outcome == IndexOutcome::kDamaged) {
    PackedMessage message;
    for (size_t k = 1; k <= result->index.count(); ++k) {
      if (!ReadPackedMessage(bytes, result->index, k, &message).ok()) return;
      MatchResult match = tester_(message);
      if (match.any()) result->matches.push_back(FoundMatch{k, std::move(match)});
    }
  }
  result->found = true;
}

void ReadAhead::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // The next packet is read once the ones waiting to be taken leave room
    // (or none waits).
    changed_.wait(lock, [this] {
      return gate_->stopping || (!todo_.empty() && (done_.empty() || held_ < kBudget));
    });
    if (gate_->stopping) return;
    Request request = std::move(todo_.front());
    todo_.pop_front();
    in_hand_ = request.name;
    gate_->reading = true;
    lock.unlock();
    Result result;
    result.name = std::move(request.name);
    ReadOne(request.path, &result);
    lock.lock();
    gate_->reading = false;
    in_hand_.clear();
    if (result.bytes) held_ += result.bytes->size();
    done_.push_back(std::move(result));
    changed_.notify_all();
  }
}

ReadAhead::Result ReadAhead::PopDone() {
  Result result = std::move(done_.front());
  done_.pop_front();
  if (result.bytes) held_ -= result.bytes->size();
  return result;
}

void ReadAhead::DropDoneBefore(const std::string& name) {
  while (!done_.empty() && done_.front().name != name) (void)PopDone();
}

bool ReadAhead::Take(const std::string& name, PacketBytes& bytes, MessageIndex* index,
                     std::vector<FoundMatch>* matches) {
  if (host_ == nullptr) return false;
  Result result;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto named = [&name](const auto& entry) { return entry.name == name; };
    if (std::none_of(done_.begin(), done_.end(), named)) {
      const auto waiting = std::find_if(todo_.begin(), todo_.end(), named);
      if (waiting == todo_.end() && in_hand_ != name) return false;  // a bundle's packet, say
      // Whatever was queued before name was passed over by the walk: it
      // goes, so the helper comes to name at once.
      if (waiting != todo_.end()) todo_.erase(todo_.begin(), waiting);
    }
    for (;;) {
      DropDoneBefore(name);  // frees room for the helper too
      if (!done_.empty()) break;
      changed_.notify_all();
      changed_.wait(lock);
    }
    result = PopDone();
    changed_.notify_all();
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
