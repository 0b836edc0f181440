// Deferred commit of rewritten packets: originals stay whole until the
// commit, the spam archive and temporaries are synced before any rename,
// the queue commits itself when full, and a fatal stop in the middle of a
// commit leaves every message in its packet or its rewritten packet.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "filter/filter_packet.h"
#include "rules/rules.h"
#include "run/pending_packets.h"
#include "testing/fault_host.h"
#include "testing/packet_builder.h"
#include "testing/temp_dir.h"
#include "testing/test_run.h"

namespace js {
namespace {

using testing::MakePacket;
using testing::PktMessage;

PktMessage Message(const std::string& from, const std::string& subject) {
  PktMessage m;
  m.from = from;
  m.subject = subject;
  m.text = "Text of " + subject + "\r";
  return m;
}

// Records syncs of file systems and renames in the order they happen.
class OrderHost : public testing::FaultHost {
 public:
  Status SyncFileSystem(const std::string& path) override {
    events.push_back("sync");
    return FaultHost::SyncFileSystem(path);
  }
  Status RenameReplace(const std::string& from, const std::string& to) override {
    events.push_back("rename " + from.substr(from.rfind('/') + 1));
    return FaultHost::RenameReplace(from, to);
  }
  std::vector<std::string> events;
};

class PendingTest : public ::testing::Test {
 protected:
  PendingTest() : ctx(host) {
    ctx.LayOutHome(dir);
    host.SetProgramDir(ctx.home_dir);
    ctx.config.kill_from.push_back({kScopeBoth, "SPAMMER"});
  }

  // Lays out n packets of a kept and a spam message; returns their bytes.
  std::vector<std::string> LayOut(int n) {
    std::vector<std::string> packets;
    for (int i = 0; i < n; ++i) {
      const std::string s = std::to_string(i);
      packets.push_back(MakePacket({Message("Friend", "keep " + s), Message("Spammer", "spam " + s)}));
      dir.Write("mail/" + Name(i), packets.back());
    }
    return packets;
  }
  static std::string Name(int i) { return "p" + std::to_string(i) + ".pkt"; }
  static std::string Kept(int i) { return MakePacket({Message("Friend", "keep " + std::to_string(i))}); }
  void FilterAll(int n) {
    for (int i = 0; i < n; ++i) ctx.Filter(dir.Path("mail/" + Name(i)), 0, "");
  }
  std::vector<std::string> TempFiles() {
    std::vector<std::string> names;
    for (const char* sub : {"prog/TMP", "mail"}) {
      for (const auto& e : std::filesystem::directory_iterator(dir.Path(sub))) {
        if (e.path().extension() == ".TMP") names.push_back(e.path().filename().string());
      }
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::TempDir dir;
  OrderHost host;
  testing::TestRun ctx;
};

TEST_F(PendingTest, OriginalsStayUntilTheCommitWhichSyncsBeforeRenaming) {
  const std::vector<std::string> packets = LayOut(3);
  FilterAll(3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dir.Read("mail/" + Name(i)), packets[i]);
  EXPECT_EQ(TempFiles(), (std::vector<std::string>{"JS000001.TMP", "JS000002.TMP", "JUNKSIFT.TMP"}));
  EXPECT_TRUE(host.events.empty());  // nothing synced per packet

  EXPECT_TRUE(ctx.pending.Commit(host).ok());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dir.Read("mail/" + Name(i)), Kept(i));
  EXPECT_TRUE(TempFiles().empty());
  // One file system holds everything here: one sync before, one after.
  EXPECT_EQ(host.events, (std::vector<std::string>{"sync", "rename JUNKSIFT.TMP",
                                                   "rename JS000001.TMP", "rename JS000002.TMP",
                                                   "sync"}));
  // The spam archive's file system is among those synced first.
  EXPECT_EQ(host.synced_file_systems().front(), dir.Path("prog/SPAMMED"));
  EXPECT_TRUE(ctx.pending.empty());
  EXPECT_TRUE(ctx.pending.Commit(host).ok());  // nothing queued: no sync
  EXPECT_EQ(host.events.size(), 5u);
}

// A full queue starts its commit: the batch is synced at once, while the
// filter goes on, and renamed at the next commit; the sync that starts the
// next batch also brings those renames to disk, so each batch costs one
// sync.
TEST_F(PendingTest, AFullQueueStartsItsCommitAndIsRenamedAtTheNext) {
  const int n = static_cast<int>(PendingPackets::kMaxPackets) + 1;
  const std::vector<std::string> packets = LayOut(n);
  FilterAll(n);
  EXPECT_EQ(host.events, std::vector<std::string>{"sync"});
  for (int i = 0; i < n; ++i) ASSERT_EQ(dir.Read("mail/" + Name(i)), packets[i]) << i;
  EXPECT_EQ(ctx.pending.size(), 1u);

  EXPECT_TRUE(ctx.pending.Commit(host).ok());
  for (int i = 0; i < n; ++i) ASSERT_EQ(dir.Read("mail/" + Name(i)), Kept(i)) << i;
  EXPECT_TRUE(TempFiles().empty());
  // Compressed: "rename" stands for a run of renames and their count.
  std::vector<std::string> order;
  int renames = 0;
  for (const std::string& event : host.events) {
    if (event.starts_with("rename")) {
      ++renames;
      continue;
    }
    if (renames > 0) order.push_back(std::to_string(renames) + " renames");
    renames = 0;
    order.push_back(event);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"sync", std::to_string(n - 1) + " renames", "sync",
                                             "1 renames", "sync"}));
  EXPECT_TRUE(ctx.pending.empty());

  PendingPackets by_size;
  by_size.Add(dir.Path("prog/TMP/JUNKSIFT.TMP"), dir.Path("mail/x.pkt"), {},
              PendingPackets::kMaxBytes - 1);
  EXPECT_FALSE(by_size.Full());
  by_size.Add(dir.Path("prog/TMP/JS000001.TMP"), dir.Path("mail/y.pkt"), {}, 1);
  EXPECT_TRUE(by_size.Full());
}

// A sync that fails is a fatal stop: no original is replaced after it
// (the disk may have lost the temporaries), and after the shutdown's
// commit none is left behind.
TEST_F(PendingTest, FailedSyncStopsAndReplacesNothing) {
  const std::vector<std::string> packets = LayOut(3);
  host.FailSyncFileSystem();
  FilterAll(3);
  const FatalStop stop = ctx.pending.Commit(host);
  EXPECT_EQ(stop.code(), 101);
  EXPECT_EQ(stop.where(), "CommitPackets");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dir.Read("mail/" + Name(i)), packets[i]) << i;
  EXPECT_EQ(stop.line(), "Runtime error 101 at CommitPackets.\n");
  ctx.pending.CommitAtStop(host);
  EXPECT_TRUE(ctx.pending.empty());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dir.Read("mail/" + Name(i)), packets[i]) << i;
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_TRUE(dir.Exists("prog/SPAMMED/00000003.PKT"));
}

// A rename that fails leaves that packet as it was and withdraws its spam
// copy; the other packets of the batch are committed.
TEST_F(PendingTest, FailedRenameLeavesThatPacketAndWithdrawsItsFiling) {
  const std::vector<std::string> packets = LayOut(3);
  ASSERT_TRUE(ctx.record.output.OpenLog(dir.Path("prog/JUNKSIFT.LOG")).ok());
  host.FailRename("JS000001.TMP");
  FilterAll(3);
  EXPECT_EQ(ctx.record.counters.spam_count, 3);
  EXPECT_TRUE(ctx.pending.Commit(host).ok());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(dir.Read("mail/" + Name(i)), i == 1 ? packets[i] : Kept(i)) << i;
  }
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_TRUE(dir.Exists("prog/SPAMMED/00000001.PKT"));
  EXPECT_FALSE(dir.Exists("prog/SPAMMED/00000002.PKT"));
  EXPECT_TRUE(dir.Exists("prog/SPAMMED/00000003.PKT"));
  EXPECT_EQ(ctx.record.counters.spam_count, 2);
  EXPECT_EQ(ctx.record.outcome.ExitStatus(0), kExitMailLeft);
  ctx.record.output.CloseLog();
  const std::string log = dir.Read("prog/JUNKSIFT.LOG");
  EXPECT_NE(log.find("! Packet left as it is, 1 messages stay in it (Access denied): " +
                     dir.Path("mail/" + Name(1))),
            std::string::npos)
      << log;
}

// Work and mail directory on one device without a rename between them (a
// bind mount): a synced copy beside the packet replaces it instead.
TEST_F(PendingTest, RenameAcrossMountsFallsBackToACopyBesideThePacket) {
  LayOut(2);
  host.FailRename("TMP/J", kDosNotSameDevice);
  FilterAll(2);
  EXPECT_TRUE(ctx.pending.Commit(host).ok());
  for (int i = 0; i < 2; ++i) EXPECT_EQ(dir.Read("mail/" + Name(i)), Kept(i));
  EXPECT_TRUE(TempFiles().empty());
}

}  // namespace
}  // namespace js
