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
// A run that decides every message itself (address kill rules, the flood
// rules' counts) queues a keyer besides the tester: then every message gets
// an entry, hit or not, with what the keyer made of it (its flood key),
// and the deciding and counting stay with the run, in message order.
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
#include <optional>
#include <string>
#include <vector>

#include "ftn/message_addresses.h"
#include "ftn/message_index.h"
#include "ftn/packed_message.h"
#include "ftn/packet_bytes.h"
#include "platform/host.h"
#include "platform/quiet_thread.h"
#include "rules/rules.h"
#include "run/flood_key.h"

namespace js {

// A message that matched a rule (or, with a keyer, any message): k is
// 1-based; flood: what the keyer gave for it.
struct FoundMatch {
  size_t k = 0;
  MatchResult match;
  std::optional<FloodKey> flood;
};

class ReadAhead {
 public:
  static constexpr int64_t kBudget = 1 << 20;
  // How long a stop waits for a helper inside a host call (an open or a
  // read that does not come back) before leaving it behind.
  static constexpr int kAbandonAfterMs = 2000;
  // Must be safe to call on the helper thread: it may only read what it
  // is given.
  using Tester = std::function<MatchResult(const PackedMessage&)>;
  // The same holds for a keyer, called after the tester with its result
  // and the zones of the packet's header.
  using Keyer =
      std::function<std::optional<FloodKey>(const PackedMessage&, const MatchResult&, PacketZones)>;

  ReadAhead() = default;
  // End()s the helper.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Queues the packets FilterPacket will be given next, in that order:
  // each name as it will be given, with the path where it lies (absolute:
  // the helper does not follow changes of the current directory).  The
  // first call starts the helper over host with tester (and keyer, when
  // not empty: see above); false when no helper could be started, or
  // after End() (nothing is read ahead then).  The host must outlive a
  // helper left behind (the real host does).
  bool Queue(Host& host, Tester tester,
             const std::vector<std::pair<std::string, std::string>>& names, Keyer keyer = nullptr);

  // For the packet name whose bytes FilterPacket holds in memory: true
  // when name was read ahead and found exactly these bytes, and then
  // *index and *matches (in message order) are what it found.  False
  // otherwise, and *index and *matches are left alone.  A queued name is
  // waited for, unless a stop signal is pending (Host::StopSignal): then
  // the filter does without it, whatever the helper is doing.  The packets
  // queued before name and never asked for are dropped.  A name never
  // queued changes nothing.
  bool Take(const std::string& name, PacketBytes& bytes, MessageIndex* index,
            std::vector<FoundMatch>* matches);

  // The helper stops and ends; the run's shutdown calls this first, so
  // that nothing reads mail while the rest shuts down.  One inside a host
  // call that does not return within kAbandonAfterMs is left behind: it
  // never tests again and touches nothing but its own shared state once
  // the call returns.  Nothing is read ahead after this.
  void End();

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
  enum class Phase {
    kIdle,
    kReading,  // in host calls (open, size, read)
    kTesting,  // indexing and running the tester
  };

  // Everything the helper uses, shared with it: a helper left behind keeps
  // it alive.
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    Host* host = nullptr;
    Tester tester;
    Keyer keyer;
    bool stopping = false;
    bool ended = false;  // the helper has returned
    Phase phase = Phase::kIdle;
    std::deque<Request> todo;
    std::string in_hand;  // the request the helper works on
    std::deque<Result> done;
    int64_t held = 0;  // bytes held by done
  };

  static void Work(const std::shared_ptr<State>& state);
  static void ReadOne(Host& host, const std::string& path, Result* result);
  static void TestOne(const Tester& tester, const Keyer& keyer, Result* result);
  // Asks the helper to stop and waits until it has ended, or sits in a
  // host call for longer than kAbandonAfterMs; true when it has ended.
  // Once this returns the helper never calls the tester again.
  static bool Stop(State& state, std::unique_lock<std::mutex>& lock);
  // Takes the oldest result out, and its bytes off held; mutex held.
  Result PopDone();
  // Drops the results before name's (all of them when name has none yet);
  // mutex held.
  void DropDoneBefore(const std::string& name);

  QuietThread thread_;
  bool started_ = false;
  bool running_ = false;  // a helper was started
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace js
