// Packets read and tested ahead on the helper thread: the results are
// taken only for exactly the bytes the filter holds, in the order the walk
// meets the packets; a packet changed after it was read ahead, or one
// passed over, is tested again by the filter.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ftn/message_index.h"
#include "ftn/packet_bytes.h"
#include "platform/host.h"
#include "run/read_ahead.h"
#include "testing/fault_host.h"
#include "testing/packet_builder.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

using testing::MakePacket;
using testing::PktMessage;

PktMessage Message(const std::string& subject) {
  PktMessage m;
  m.subject = subject;
  m.text = "Text of " + subject + "\r";
  return m;
}

MatchResult SubjectIsSpam(const PackedMessage& message) {
  MatchResult match;
  match.subject = message.subject.rfind("SPAM", 0) == 0;
  return match;
}

class ReadAheadTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::vector<std::string>& subjects) {
    std::vector<PktMessage> messages;
    for (const std::string& s : subjects) messages.push_back(Message(s));
    dir_.Write(name, MakePacket(messages));
    return dir_.Path(name);
  }
  void Queue(ReadAhead& ahead, const std::vector<std::string>& paths,
             ReadAhead::Tester tester = SubjectIsSpam) {
    std::vector<std::pair<std::string, std::string>> names;
    for (const std::string& p : paths) names.emplace_back(p, p);
    ASSERT_TRUE(ahead.Queue(host_, std::move(tester), names));
  }
  // What FilterPacket does at the packet's turn: reads it, then asks.
  bool Take(ReadAhead& ahead, const std::string& path, std::vector<size_t>* matched,
            MessageIndex* index) {
    PacketBytes bytes;
    EXPECT_TRUE(bytes.Open(host_, path).ok());
    std::vector<FoundMatch> found;
    const bool taken = ahead.Take(path, bytes, index, &found);
    for (const FoundMatch& f : found) matched->push_back(f.k);
    return taken;
  }

  Host& host_ = RealHost();
  testing::TempDir dir_;
};

TEST_F(ReadAheadTest, TakesWhatTheFilterWouldFindInWalkOrder) {
  const std::string a = Write("a.pkt", {"hello", "SPAM one", "hi", "SPAM two"});
  const std::string b = Write("b.pkt", {"SPAM first", "fine"});
  const std::string c = Write("c.pkt", {"nothing", "here"});
  ReadAhead ahead;
  Queue(ahead, {a, b, c});
  const std::vector<std::pair<std::string, std::vector<size_t>>> expected = {
      {a, {2, 4}}, {b, {1}}, {c, {}}};
  for (const auto& [path, want] : expected) {
    std::vector<size_t> matched;
    MessageIndex index;
    ASSERT_TRUE(Take(ahead, path, &matched, &index)) << path;
    EXPECT_EQ(matched, want) << path;
    PacketBytes bytes;
    ASSERT_TRUE(bytes.Open(host_, path).ok());
    MessageIndex own;
    ASSERT_TRUE(BuildMessageIndex(bytes, &own).ok());
    ASSERT_EQ(index.count(), own.count());
    for (size_t i = 0; i < own.count(); ++i) EXPECT_EQ(index.rows[i].end, own.rows[i].end);
  }
}

TEST_F(ReadAheadTest, PacketChangedAfterItWasReadIsTestedAgain) {
  const std::string a = Write("a.pkt", {"SPAM old"});
  std::promise<void> tested;
  std::atomic<bool> once{false};
  ReadAhead ahead;
  Queue(ahead, {a}, [&](const PackedMessage& m) {
    if (!once.exchange(true)) tested.set_value();
    return SubjectIsSpam(m);
  });
  tested.get_future().wait();  // the packet was read before the tester ran
  // Same size, other bytes: only the comparison can tell.
  Write("a.pkt", {"SPAM new"});
  std::vector<size_t> matched;
  MessageIndex index;
  EXPECT_FALSE(Take(ahead, a, &matched, &index));
  EXPECT_TRUE(matched.empty());
  EXPECT_EQ(index.count(), 0u);  // left alone
}

TEST_F(ReadAheadTest, PassedOverAndUnknownNamesLeaveTheRestInOrder) {
  const std::string a = Write("a.pkt", {"SPAM a"});
  const std::string b = Write("b.pkt", {"b", "SPAM b"});
  const std::string c = Write("c.pkt", {"SPAM c"});
  const std::string x = Write("x.pkt", {"SPAM x"});
  ReadAhead ahead;
  Queue(ahead, {a, b, c});
  std::vector<size_t> matched;
  MessageIndex index;
  // A packet never queued (one of a bundle) is the filter's own.
  EXPECT_FALSE(Take(ahead, x, &matched, &index));
  // The walk passed a over (a busy node, say): b and c are still served.
  ASSERT_TRUE(Take(ahead, b, &matched, &index));
  EXPECT_EQ(matched, std::vector<size_t>{2});
  matched.clear();
  EXPECT_FALSE(Take(ahead, a, &matched, &index));  // dropped
  ASSERT_TRUE(Take(ahead, c, &matched, &index));
  EXPECT_EQ(matched, std::vector<size_t>{1});
}

TEST_F(ReadAheadTest, MissingAndDamagedPacketsAreTheFiltersOwn) {
  const std::string gone = dir_.Path("gone.pkt");
  const std::string cut = dir_.Path("cut.pkt");
  std::string bytes = MakePacket({Message("SPAM one"), Message("SPAM two")});
  dir_.Write("cut.pkt", bytes.substr(0, bytes.size() - 10));
  ReadAhead ahead;
  Queue(ahead, {gone, cut});
  std::vector<size_t> matched;
  MessageIndex index;
  ASSERT_TRUE(Take(ahead, cut, &matched, &index));
  EXPECT_EQ(index.outcome, IndexOutcome::kDamaged);
  EXPECT_EQ(matched, std::vector<size_t>{1});
}

// Runs body on a thread of its own; false when it has not finished within a
// generous bound, and then unblock() is called so that it can end.
bool FinishesInTime(const std::function<void()>& body, const std::function<void()>& unblock) {
  auto running = std::async(std::launch::async, body);
  if (running.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return true;
  unblock();
  running.wait();
  return false;
}

// A listed packet replaced by a FIFO before the helper opens it: the open
// fails at once instead of waiting for a writer that never comes, and the
// packets after it are read ahead as usual.
TEST_F(ReadAheadTest, FifoInPlaceOfAListedPacketBlocksNothing) {
  const std::string fifo = Write("a.pkt", {"SPAM one"});
  const std::string b = Write("b.pkt", {"hello", "SPAM two"});
  ASSERT_EQ(std::remove(fifo.c_str()), 0);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const bool finished = FinishesInTime(
      [&] {
        ReadAhead ahead;
        Queue(ahead, {fifo, b});
        PacketBytes none;
        std::vector<FoundMatch> found;
        MessageIndex index;
        EXPECT_FALSE(ahead.Take(fifo, none, &index, &found));
        std::vector<size_t> matched;
        EXPECT_TRUE(Take(ahead, b, &matched, &index));
        EXPECT_EQ(matched, std::vector<size_t>{2});
      },
      [&] { ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)); });
  EXPECT_TRUE(finished) << "the helper waited on the FIFO";
}

// A host whose opens of names containing "stuck" do not return until
// released: a helper caught in a call that never comes back.
class StuckHost : public testing::FaultHost {
 public:
  Status OpenFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    if (path.find("stuck") != std::string::npos) {
      std::unique_lock<std::mutex> lock(mutex_);
      entered_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return release_; });
      return Status::Error(kDosAccessDenied, path);
    }
    return FaultHost::OpenFile(path, mode, file);
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    release_ = true;
    changed_.notify_all();
  }
  void WaitEntered() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return entered_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false, release_ = false;
};

// A stop signal ends the wait for a helper that is stuck: Take gives the
// packet to the filter, and the read-ahead goes without joining the
// helper, which later ends on its own without touching what went.
TEST_F(ReadAheadTest, StopSignalEndsTheWaitForAStuckHelper) {
  const std::string stuck = Write("stuck.pkt", {"SPAM one"});
  // Never destroyed: the helper left behind returns through it later.
  static StuckHost* const host = new StuckHost;
  host->StopSignalAfter(0, SIGTERM);
  const bool finished = FinishesInTime(
      [&] {
        ReadAhead ahead;
        std::vector<std::pair<std::string, std::string>> names = {{stuck, stuck}};
        ASSERT_TRUE(ahead.Queue(*host, SubjectIsSpam, names));
        host->WaitEntered();
        PacketBytes bytes;
        ASSERT_TRUE(bytes.Open(host_, stuck).ok());
        std::vector<FoundMatch> found;
        MessageIndex index;
        EXPECT_FALSE(ahead.Take(stuck, bytes, &index, &found));
      },
      [] { host->Release(); });
  EXPECT_TRUE(finished) << "the run waited on the stuck helper";
  host->Release();
}

// The run's shutdown ends the helper first: End() returns only once the
// helper is done with the host (the test in hand finishes), and nothing is
// read ahead after it.
TEST(ReadAheadEndTest, EndWaitsForTheHelperInHand) {
  testing::TempDir dir;
  dir.Write("a.pkt", MakePacket({Message("SPAM one")}));
  const std::string packet = dir.Path("a.pkt");
  const std::string marker = dir.Path("helper-done");
  std::promise<void> testing_started;
  ReadAhead ahead;
  const auto tester = [&testing_started, &marker](const PackedMessage& m) {
    testing_started.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::ofstream(marker) << "done";
    return SubjectIsSpam(m);
  };
  ASSERT_TRUE(ahead.Queue(RealHost(), tester, {{packet, packet}}));
  testing_started.get_future().wait();
  ahead.End();
  EXPECT_TRUE(std::filesystem::exists(marker));
  EXPECT_FALSE(ahead.Queue(RealHost(), tester, {{packet, packet}}));
}

}  // namespace
}  // namespace js
