// The flood rules and JUNKSIFT.DB over whole runs, in process on a
// FaultHost whose wall clock each run sets: what earlier runs saw decides,
// allow rules win, netmail is never a flood, a store that cannot be used
// leaves the run going with one line, and --stats reads what runs wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "driver/run.h"
#include "platform/sqlite_db.h"
#include "run/state_store.h"
#include "testing/fault_host.h"
#include "testing/packet_builder.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

using testing::FaultHost;
using testing::MakePacket;
using testing::PktMessage;
using testing::TempDir;

constexpr int64_t kStart = 1797588000;  // 2026-12-18 10:00 UTC
constexpr int64_t kHour = 3600;

// An echomail message from origin into area whose body ends "Body <tag>".
PktMessage Echo(const std::string& area, const std::string& origin, const std::string& tag,
                const std::string& from = "John Doe") {
  PktMessage m;
  m.from = from;
  m.text = "AREA:" + area + "\r\x01MSGID: " + origin + " 0000" + tag + "\rBody " + tag +
           "\r--- \r * Origin: somewhere (" + origin + ")\r";
  return m;
}

class FloodRun : public ::testing::Test {
 protected:
  FloodRun() : cwd_(std::filesystem::current_path()) {
    dir_.MakeDir("prog");
    dir_.MakeDir("mail");
    host_.SetProgramDir(dir_.Path("prog/"));
    host_.SetClock({2026, 12, 18, 10, 0, 0, 0});
  }
  ~FloodRun() override { std::filesystem::current_path(cwd_); }

  void Configure(const std::string& lines) { dir_.Write("prog/JUNKSIFT.CFG", lines); }

  // One run over a packet of messages at `when`; returns the tags of the
  // messages it kept.  The packet is taken away afterwards, as the tosser
  // would.
  std::vector<std::string> RunAt(int64_t when, const std::vector<PktMessage>& messages,
                                 int* status = nullptr) {
    dir_.Write("mail/00000001.PKT", MakePacket(messages));
    host_.SetWallClock(when * 1'000'000'000);
    const int exit_status = RunJunksift(host_, {dir_.Path("mail/*.PKT")});
    if (status != nullptr) *status = exit_status;
    const std::string packet = dir_.Read("mail/00000001.PKT");
    std::filesystem::remove(dir_.Path("mail/00000001.PKT"));
    std::vector<std::string> kept;
    static const std::regex kBody("Body (\\w+)");
    for (auto it = std::sregex_iterator(packet.begin(), packet.end(), kBody);
         it != std::sregex_iterator(); ++it) {
      kept.push_back((*it)[1]);
    }
    return kept;
  }

  std::string Log() { return dir_.Read("prog/JUNKSIFT.LOG"); }

  // The log's "! " lines that name the store.
  int StoreWarnings() {
    const std::string log = Log();
    int count = 0;
    size_t start = 0;
    for (size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = log.substr(start, end - start);
      if (line.find("! ") != std::string::npos && line.find("JUNKSIFT.DB") != std::string::npos) {
        ++count;
      }
    }
    return count;
  }

  std::filesystem::path cwd_;
  TempDir dir_;
  FaultHost host_;
};

using Tags = std::vector<std::string>;

// A flood spread over runs hours apart: only the messages beyond the
// limit within the window go, whatever run they come in; the count is per
// origin and area (area in any case), a KEEPFROM sender stays, netmail and
// areas outside the mask never count, and the window slides on.
TEST_F(FloodRun, FloodOverSeveralRunsRemovesExactlyWhatIsBeyondTheLimit) {
  Configure("FLOODLIMIT 3 24 RU.*\nKEEPFROM Friend\n");
  const std::string spammer = "2:5020/1234.5";
  EXPECT_EQ(RunAt(kStart, {Echo("RU.SPAM", spammer, "a1"), Echo("RU.SPAM", spammer, "a2"),
                           Echo("RU.SPAM", "2:5020/99", "o1")}),
            (Tags{"a1", "a2", "o1"}));

  PktMessage netmail;
  netmail.text = "\x01INTL 2:5020/1 2:5020/1234\r\x01MSGID: " + spammer + " 1\rBody n1\r";
  EXPECT_EQ(RunAt(kStart + 2 * kHour,
                  {Echo("RU.SPAM", spammer, "a3"), Echo("ru.spam", spammer, "a4"), netmail}),
            (Tags{"a3", "n1"}));
  EXPECT_NE(Log().find("Keyword      : FLOODLIMIT 3/24h: 2:5020/1234.5 posted 4 in RU.SPAM"),
            std::string::npos)
      << Log();

  EXPECT_EQ(RunAt(kStart + 4 * kHour,
                  {Echo("RU.SPAM", spammer, "a5", "Friend"), Echo("RU.SPAM", spammer, "a6"),
                   Echo("EN.TALK", spammer, "b1"), Echo("RU.SPAM", "2:5020/99", "o2")}),
            (Tags{"a5", "b1", "o2"}));
  EXPECT_NE(Log().find("Kept by KEEPFROM"), std::string::npos);
  // The run's report names its top origins and rules.
  const std::string report = dir_.Read("prog/REPORT.TXT");
  EXPECT_NE(report.find(" Top origin addresses by removals\r\n       1  2:5020/1234.5\r\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("       1  line 1: FLOODLIMIT 3 24 RU.*\r\n"), std::string::npos);

  // 24 clock hours after the last of them, nothing of the flood counts.
  EXPECT_EQ(RunAt(kStart + 29 * kHour, {Echo("RU.SPAM", spammer, "a7")}), (Tags{"a7"}));

  // Every removed message is in the spam archive.
  int filed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path("prog/SPAMMED"))) {
    filed += entry.path().extension() == ".PKT";
  }
  EXPECT_EQ(filed, 2);

  // --stats reads what the runs wrote: three runs on the first day with
  // two flood removals, one on the next.
  host_.recorded().out.clear();
  host_.SetWallClock((kStart + 30 * kHour) * 1'000'000'000);
  host_.SetClock({2026, 12, 19, 16, 0, 0, 0});  // local time is UTC here
  ASSERT_EQ(RunJunksift(host_, {"--stats", "--days", "3"}), 0);
  const std::string stats = host_.recorded().out;
  EXPECT_NE(stats.find("2026-12-18       10        0        0        0        2        0        8"),
            std::string::npos)
      << stats;
  EXPECT_NE(stats.find("2026-12-19        1        0        0        0        0        0        1"),
            std::string::npos);
  EXPECT_NE(stats.find("      2  2:5020/1234.5"), std::string::npos) << stats;
}

// The same text in more areas than the limit: the same after its subject,
// sender, kludges, origin line, case and blanks change, so it goes from
// the (n+1)-th area on; a reply that quotes it and adds its own line is
// another text, and stays.
TEST_F(FloodRun, CrossPostCatchesTheSameTextDressedDifferentlyButNeverAQuotingReply) {
  Configure("CROSSPOST 2 24\n");
  // Each carries a TAG kludge to tell it apart in the packet afterwards.
  PktMessage first;
  first.text =
      "AREA:AREA.ONE\r\x01MSGID: 2:5020/1 1\r\x01TAG x1\rBuy cheap pills now\r"
      "Best prices\r--- \r * Origin: one (2:5020/1)\r";
  PktMessage second;
  second.subject = "Other subject";
  second.from = "Someone Else";
  second.text =
      "AREA:AREA.TWO\r\x01MSGID: 2:5020/2 2\r\x01TAG x2\r\x01PID: X 1\r"
      "buy  cheap PILLS now\r  best prices\r--- other\r * Origin: two (2:5020/2)\r";
  PktMessage third;
  third.subject = "Third";
  third.text =
      "AREA:AREA.THREE\r\x01MSGID: 2:5020/3 3\r\x01TAG x3\rBUY CHEAP PILLS NOW\r"
      "BEST PRICES\rSEEN-BY: 5020/3\r\x01PATH: 5020/3\r";
  PktMessage reply;
  reply.text =
      "AREA:AREA.FOUR\r\x01MSGID: 2:5020/4 4\r\x01TAG r1\rJD> Buy cheap pills now\r"
      "JD> Best prices\rNo thanks.\r";
  // The third is the packet's last message, whose text ends in two zero
  // bytes where the others end in one.
  dir_.Write("mail/00000001.PKT", MakePacket({first, second, reply, third}));
  host_.SetWallClock(kStart * 1'000'000'000);
  ASSERT_EQ(RunJunksift(host_, {dir_.Path("mail/*.PKT")}), 0);
  const std::string packet = dir_.Read("mail/00000001.PKT");
  EXPECT_NE(packet.find("TAG x1"), std::string::npos);
  EXPECT_NE(packet.find("TAG x2"), std::string::npos);
  EXPECT_EQ(packet.find("TAG x3"), std::string::npos);
  EXPECT_NE(packet.find("TAG r1"), std::string::npos);
  EXPECT_NE(Log().find("posted the same text in 3 areas"), std::string::npos) << Log();
}

// A message met again by a later run is not a new one: left in the mail
// directory between runs, re-packed in another packet (other packed
// header, other order), or put back by the operator after a flood or
// cross-post removal, it is neither counted again nor removed; new
// messages still count on top of those counted once.
TEST_F(FloodRun, MessageMetAgainByALaterRunIsNotCountedOrRemovedAgain) {
  const std::string node = "2:5020/77";
  const PktMessage m1 = Echo("RU.TALK", node, "m1"), m2 = Echo("RU.TALK", node, "m2"),
                   m3 = Echo("RU.TALK", node, "m3");
  std::vector<PktMessage> repacked = {m3, m1, m2};
  for (PktMessage& m : repacked) m.dest_node = 300;
  const auto in_area = [](const std::string& area, const std::string& origin) {
    PktMessage m;  // one text, its own MSGID and origin
    m.text =
        "AREA:" + area + "\r\x01MSGID: " + origin + " 1\rBody c\r * Origin: x (" + origin + ")\r";
    return m;
  };
  struct Run {
    std::vector<std::vector<PktMessage>> packets;
    Tags kept;  // in every packet, in order
  };
  struct Case {
    const char* name;
    const char* config;
    std::vector<Run> runs;  // an hour apart
  };
  const Case cases[] = {
      {"put back after a cross-post removal",
       "CROSSPOST 2 24\n",
       {{{{in_area("AREA.A", "2:5020/1"), in_area("AREA.B", "2:5020/2"),
           in_area("AREA.C", "2:5020/3")}},
         {"c", "c"}},
        {{{in_area("AREA.C", "2:5020/3")}}, {"c"}},
        {{{in_area("AREA.D", "2:5020/4")}}, {}}}},
      {"left in place, then re-packed",
       "FLOODLIMIT 3 24\n",
       {{{{m1, m2, m3}}, {"m1", "m2", "m3"}},
        {{{m1, m2, m3}}, {"m1", "m2", "m3"}},
        {{repacked, {m1}}, {"m3", "m1", "m2", "m1"}},
        {{{m1, m2, Echo("RU.TALK", node, "m4")}}, {"m1", "m2"}}}},
      {"put back after a flood removal",
       "FLOODLIMIT 2 24\n",
       {{{{m1, m2, m3}}, {"m1", "m2"}}, {{{m3}}, {"m3"}}, {{{m3, m1}}, {"m3", "m1"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_.Path("prog/JUNKSIFT.DB"));
    Configure(c.config);
    int64_t when = kStart;
    for (const Run& run : c.runs) {
      for (size_t i = 0; i < run.packets.size(); ++i) {
        dir_.Write("mail/0000000" + std::to_string(i + 1) + ".PKT", MakePacket(run.packets[i]));
      }
      host_.SetWallClock(when * 1'000'000'000);
      ASSERT_EQ(RunJunksift(host_, {dir_.Path("mail/*.PKT")}), 0);
      Tags kept;
      for (size_t i = 0; i < run.packets.size(); ++i) {
        const std::string name = dir_.Path("mail/0000000" + std::to_string(i + 1) + ".PKT");
        const std::string packet = TempDir::ReadFile(name);
        static const std::regex kBody("Body (\\w+)");
        for (auto it = std::sregex_iterator(packet.begin(), packet.end(), kBody);
             it != std::sregex_iterator(); ++it) {
          kept.push_back((*it)[1]);
        }
        std::filesystem::remove(name);
      }
      EXPECT_EQ(kept, run.kept) << "run at +" << (when - kStart) / kHour << "h";
      when += kHour;
    }
  }
}

// A store that cannot be used costs one "! " line and the flood rules of
// that run, never mail or the exit status; a damaged one is moved aside
// and a new one started, so the flood rules still work.
TEST_F(FloodRun, StoreThatCannotBeUsedLeavesTheRunGoingWithOneLine) {
  struct Case {
    const char* name;
    bool damaged;  // garbage in JUNKSIFT.DB
    bool locked;   // another program holds its write lock
    Tags kept;
  };
  for (const Case& c : {Case{"sound", false, false, {"a1"}}, Case{"damaged", true, false, {"a1"}},
                        Case{"locked", false, true, {"a1", "a2"}}}) {
    SCOPED_TRACE(c.name);
    dir_.Write("prog/JUNKSIFT.LOG", "");
    std::filesystem::remove_all(dir_.Path("prog/SPAMMED"));
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path("prog"))) {
      if (entry.path().filename().string().starts_with("JUNKSIFT.DB")) {
        std::filesystem::remove(entry.path());
      }
    }
    Configure("FLOODLIMIT 1 24\n");
    const std::string db = dir_.Path("prog/JUNKSIFT.DB");
    if (c.damaged) dir_.Write("prog/JUNKSIFT.DB", std::string(4096, 'x'));
    std::unique_ptr<SqliteDb> other;
    if (c.locked) {
      std::unique_ptr<StateStore> made;
      std::string moved_aside;
      ASSERT_TRUE(
          StateStore::Open(host_, db, StateStore::Mode::kReadWrite, {}, kStart, &made, &moved_aside)
              .ok());
      made.reset();
      ASSERT_TRUE(SqliteDb::Open(db, SqliteDb::Access::kReadWrite, &other).ok());
      ASSERT_TRUE(other->BeginWrite().ok());
      ASSERT_TRUE(other->Exec("DELETE FROM flood_batches").ok());
    }
    int status = -1;
    EXPECT_EQ(RunAt(kStart, {Echo("RU.SPAM", "2:5020/7", "a1"), Echo("RU.SPAM", "2:5020/7", "a2")},
                    &status),
              c.kept);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(StoreWarnings(), c.damaged || c.locked ? 1 : 0) << Log();
    if (c.damaged) {
      bool moved = false;
      for (const auto& entry : std::filesystem::directory_iterator(dir_.Path("prog"))) {
        moved |= entry.path().filename().string().starts_with("JUNKSIFT.DB.damaged-");
      }
      EXPECT_TRUE(moved);
    }
  }
}

// A dry run decides from the store but leaves it as it was.
TEST_F(FloodRun, DryRunReadsTheStoreAndChangesNothing) {
  Configure("FLOODLIMIT 1 24\n");
  EXPECT_EQ(RunAt(kStart, {Echo("RU.SPAM", "2:5020/7", "a1")}), (Tags{"a1"}));
  const std::string before = dir_.Read("prog/JUNKSIFT.DB");
  dir_.Write("mail/00000001.PKT", MakePacket({Echo("RU.SPAM", "2:5020/7", "a2")}));
  host_.SetWallClock((kStart + kHour) * 1'000'000'000);
  ASSERT_EQ(RunJunksift(host_, {"--dry-run", dir_.Path("mail/*.PKT")}), 0);
  EXPECT_NE(host_.recorded().out.find("FLOODLIMIT 1/24h: 2:5020/7 posted 2 in RU.SPAM"),
            std::string::npos)
      << host_.recorded().out;
  EXPECT_EQ(dir_.Read("prog/JUNKSIFT.DB"), before);
  EXPECT_NE(dir_.Read("mail/00000001.PKT").find("Body a2"), std::string::npos);
}

// Flood lines that do not read are named by --check and at the start of a
// run, which goes on without them; --stats before any run says so.
TEST_F(FloodRun, FloodLinesThatDoNotReadAreNamed) {
  Configure("FLOODLIMIT 0 24\nFLOODLIMIT 5 9000\nCROSSPOST 3\nFLOODLIMIT 5 24 RU.*\n");
  // No run yet: --stats says there is nothing to show, and ends well.
  ASSERT_EQ(RunJunksift(host_, {"--stats"}), 0);
  EXPECT_NE(host_.recorded().out.find("No statistics yet: " + dir_.Path("prog/JUNKSIFT.DB")),
            std::string::npos)
      << host_.recorded().out;
  ASSERT_EQ(RunJunksift(host_, {"--check"}), 2);
  const std::string out = host_.recorded().out;
  for (const char* line : {":1: FLOODLIMIT needs <n> <hours> [area mask]",
                           ":2: FLOODLIMIT needs <n> <hours> [area mask]",
                           ":3: CROSSPOST needs <n> <hours>", "FLOODLIMIT        3 of 1000"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
  EXPECT_EQ(out.find(":4:"), std::string::npos) << out;
  int status = -1;
  EXPECT_EQ(RunAt(kStart, {Echo("RU.SPAM", "2:5020/7", "a1")}, &status), (Tags{"a1"}));
  EXPECT_EQ(status, 0);
  EXPECT_NE(Log().find("! Configuration line 3: CROSSPOST needs"), std::string::npos) << Log();
}

// A FaultHost whose reads may run on helper threads, as the real host's
// do: the run reads, tests and keys its packets ahead.
class ReadAheadHost : public FaultHost {
 public:
  bool ReadsOnHelperThreads() const override { return true; }
};

// What one run over packets made: per packet the TAG kludges of the
// messages it kept, then the log's removal and keep lines.
std::vector<std::string> RunOver(FaultHost& host, const std::string& config,
                                 const std::vector<std::string>& packets) {
  TempDir dir;
  dir.MakeDir("prog");
  dir.Write("prog/JUNKSIFT.CFG", config);
  for (size_t i = 0; i < packets.size(); ++i) {
    dir.Write("mail/0000000" + std::to_string(i + 1) + ".PKT", packets[i]);
  }
  host.SetProgramDir(dir.Path("prog/"));
  host.SetClock({2026, 12, 18, 10, 0, 0, 0});
  host.SetWallClock(kStart * 1'000'000'000);
  EXPECT_EQ(RunJunksift(host, {dir.Path("mail/*.PKT")}), 0);
  std::vector<std::string> seen;
  static const std::regex kTag("\x01TAG (\\w+)");
  for (size_t i = 0; i < packets.size(); ++i) {
    const std::string packet = dir.Read("mail/0000000" + std::to_string(i + 1) + ".PKT");
    std::string kept = "packet " + std::to_string(i + 1) + ":";
    for (auto it = std::sregex_iterator(packet.begin(), packet.end(), kTag);
         it != std::sregex_iterator(); ++it) {
      kept += " " + (*it)[1].str();
    }
    seen.push_back(kept);
  }
  const std::string log = dir.Read("prog/JUNKSIFT.LOG");
  size_t start = 0;
  for (size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = log.substr(start, end - start);
    if (line.find("Keyword") != std::string::npos || line.find("Action") != std::string::npos) {
      seen.push_back(line.substr(line.find_first_not_of(' ')));
    }
  }
  return seen;
}

// The read-ahead with the flood and address kill rules: the helper keys
// the messages, the run counts and decides them in order, so every run
// removes and keeps exactly what a run without the read-ahead does.
TEST(FloodReadAhead, RemovesExactlyWhatARunWithoutItRemoves) {
  // Four packets of echomail from a few origins into a few areas, the same
  // texts again and again, with netmail, a KEEPFROM sender, a message
  // without origin and origins without zone among them.
  const std::vector<std::string> origins = {"2:5020/1", "2:5020/2", "2:5020/3", "5020/4"};
  const std::vector<std::string> areas = {"RU.A", "ru.b", "BU.C"};
  const std::vector<std::string> texts = {"Buy pills now", "Cheap watches", "BUY PILLS  NOW",
                                          "Hello All"};
  std::vector<std::string> packets;
  uint32_t seed = 7;
  const auto pick = [&seed](size_t n) {
    seed = seed * 1103515245 + 12345;
    return static_cast<size_t>(seed >> 16) % n;
  };
  for (int p = 0, i = 0; p < 4; ++p) {
    std::vector<PktMessage> messages;
    for (int m = 0; m < 15; ++m, ++i) {
      PktMessage message;
      const std::string tag = "\x01TAG m" + std::to_string(i) + "\r";
      const std::string origin = origins[pick(origins.size())];
      const std::string text = texts[pick(texts.size())] + "\r";
      if (i % 7 == 6) {
        message.text = "\x01INTL 2:5020/9 " + origin + "\r" + tag + text;
      } else {
        if (i % 11 == 10) message.from = "Friend";
        const std::string id = i % 13 == 12 ? "" : "\x01MSGID: " + origin + " 1\r";
        message.text = "AREA:" + areas[pick(areas.size())] + "\r" + id + tag + text + "--- \r";
      }
      messages.push_back(message);
    }
    packets.push_back(MakePacket(messages));
  }
  const struct {
    const char* config;
    const char* removes;  // a rule this configuration is seen to apply
  } cases[] = {
      {"FLOODLIMIT 3 24\nCROSSPOST 2 24\n", "FLOODLIMIT 3/24h"},
      {"CROSSPOST 1 24\nKEEPFROM Friend\n", "CROSSPOST 1/24h"},
      {"FLOODLIMIT 2 24 R*\nKILLADDR E 2:5020/3\nKEEPFROM Friend\n", "KILLADDR"},
      {"KILLADDR * 2:5020/2\n", "KILLADDR"},
  };
  for (const auto& c : cases) {
    FaultHost without;
    ReadAheadHost with;
    const std::vector<std::string> expected = RunOver(without, c.config, packets);
    EXPECT_EQ(RunOver(with, c.config, packets), expected) << c.config;
    EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [&c](const std::string& line) {
      return line.find(c.removes) != std::string::npos;
    })) << c.config;
  }
}

}  // namespace
}  // namespace js
