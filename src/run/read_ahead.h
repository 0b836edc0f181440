// Reads, indexes and tests the coming packets of the walk on a helper
// thread while the files before them are handled, so the rule tests
// overlap with the filing, rewriting and syncing of the packets before.
//
// What it finds stands only for the bytes it was found in.  FilterPacket
// reads each packet itself at its turn, as always, and takes the results
// only when its own bytes are exactly the ones read ahead (same size,
// compared byte for byte); a packet changed, replaced or gone meanwhile is
// indexed and tested again from what FilterPacket read.  Indexing and the
// rule tests are pure, so what is taken is what the filter would find.
//
// Only packets that fit PacketBytes::kWholePacketLimit are read ahead, and
// only over a host whose reads may run on a helper thread
// (Host::ReadsOnHelperThreads).  Memory: the packets read ahead and not
// yet taken hold less than kBudget bytes before the helper reads one more
// (of at most kWholePacketLimit), with their indexes and matches.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ftn/message_index.h"
#include "ftn/packed_message.h"
#include "ftn/packet_bytes.h"
#include "platform/host.h"
#include "platform/quiet_thread.h"
#include "rules/rules.h"

namespace js {

// A message that matched a rule: k is 1-based.
struct FoundMatch {
  size_t k = 0;
  MatchResult match;
};

class ReadAhead {
 public:
  static constexpr int64_t kBudget = 1 << 20;
  // Must be safe to call on the helper thread: it may only read what it
  // is given.
  using Tester = std::function<MatchResult(const PackedMessage&)>;

  ReadAhead() = default;
  ~ReadAhead();  // the helper stops and ends
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Queues the packets FilterPacket will be given next, in that order:
  // each name as it will be given, with the path where it lies (absolute:
  // the helper does not follow changes of the current directory).  The
  // first call starts the helper over host with tester; false when no
  // helper could be started (nothing is read ahead then).
  bool Queue(Host& host, Tester tester,
             const std::vector<std::pair<std::string, std::string>>& names);

  // For the packet name whose bytes FilterPacket holds in memory: true
  // when name was read ahead and found exactly these bytes, and then
  // *index and *matches (in message order) are what it found.  False
  // otherwise, and *index and *matches are left alone.  A queued name is
  // waited for; the packets queued before it and never asked for are
  // dropped.  A name never queued changes nothing.
  bool Take(const std::string& name, PacketBytes& bytes, MessageIndex* index,
            std::vector<FoundMatch>* matches);

 private:
  struct Request {
    std::string name, path;
  };
  struct Result {
    std::string name;
    bool found = false;
    std::unique_ptr<PacketBytes> bytes;
    MessageIndex index;
    std::vector<FoundMatch> matches;
  };

  void Work();
  void ReadOne(const std::string& path, Result* result) const;
  // Takes the oldest result out, and its bytes off held_; mutex_ held.
  Result PopDone();
  // Drops the results before name's (all of them when name has none yet);
  // mutex_ held.
  void DropDoneBefore(const std::string& name);

  // What an exit through the host (a fatal stop) needs to stop the helper
  // before the host goes: shared with the exit hook, which may run after
  // this object is gone.
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    bool reading = false;  // the helper is in ReadOne (uses the host)
  };

  Host* host_ = nullptr;
  Tester tester_;
  QuietThread thread_;
  bool started_ = false;

  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
  std::mutex& mutex_ = gate_->mutex;
  std::condition_variable& changed_ = gate_->changed;
  std::deque<Request> todo_;
  std::string in_hand_;         // the request the helper works on
  std::deque<Result> done_;
  int64_t held_ = 0;            // bytes held by done_
};

}  // namespace js
