// junksift --explain against a real run over the same mail: every message
// the tester calls removed is removed by the run, with the same rules
// named, and no other; the tester itself changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testing/packet_builder.h"
#include "testing/program_run.h"

namespace js::testing {
namespace {

namespace fs = std::filesystem;

const char* const kConfig =
    "ADDRESS 2:236/200\r\n"
    "KILLFROM B Spammer\r\n"
    "KILLSUBJECT E Cheap pills\r\n"
    "KILLTEXT B viagra\r\n"
    "KILLKLUDGE B PID: SpamBot 1.0\r\n"
    "KILLADDR E 2:5020/*\r\n"
    "KILLTOADDR N 2:236/999\r\n"
    "KEEPADDR 2:5020/7\r\n"
    "KEEPFROM Old Friend\r\n"
    "KEEPAREA LOCAL.*\r\n";

// A seeded mix of echomail and netmail that meets every rule above, alone
// and together, and ham that meets none.
std::vector<PktMessage> Corpus(int count) {
  std::mt19937 rng(20261218);
  auto pick = [&rng](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
  };
  std::vector<PktMessage> ms;
  for (int i = 0; i < count; ++i) {
    PktMessage m;
    m.from = pick({"Spammer", "Old Friend", "Joe Bloggs", "Jane Roe"});
    m.subject = pick({"Cheap pills", "Hello", "Re: meeting"}) + (i % 7 == 0 ? "" : " ");
    const std::string origin = pick({"2:5020/1", "2:5020/7", "1:1/1", "2:236/5"});
    std::string body = pick({"Hello there\r", "Buy VIAGRA now\r", "See you\r"});
    std::string kludges = "\x01MSGID: " + origin + " 0000abcd\r";
    if (i % 5 == 0) kludges += "\x01PID: SpamBot 1.0\r";
    const std::string area = pick({"RU.TALK", "LOCAL.CHAT", "", ""});
    if (area.empty()) {  // netmail
      m.dest_node = i % 4 == 0 ? 999 : 200;
      m.orig_net = 5020;
      m.orig_node = static_cast<uint16_t>(1 + i % 9);
      m.text = kludges + body;
    } else {
      m.text = "AREA:" + area + "\r" + kludges + body;
    }
    ms.push_back(m);
  }
  return ms;
}

// Message number -> the rules named, from the log's removal blocks.
std::map<int, std::string> RemovedByRun(const std::string& log) {
  std::map<int, std::string> removed;
  std::istringstream in(log);
  std::string line;
  int current = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t deleted = line.find(" : Deleted message ");
    if (deleted != std::string::npos) {
      current = std::stoi(line.substr(deleted + 19));
      removed[current];
      continue;
    }
    const size_t keyword = line.find("  Keyword      : ");
    if (keyword != std::string::npos && current != 0) {
      std::string& rules = removed[current];
      rules += (rules.empty() ? "" : ", ") + line.substr(keyword + 17);
    } else if (line.find("  Area         : ") != std::string::npos) {
      current = 0;
    }
  }
  return removed;
}

// Message number -> the rules named, from the tester's "removed:" lines.
std::map<int, std::string> RemovedByExplain(const std::string& out, int* lines) {
  std::map<int, std::string> removed;
  std::istringstream in(out);
  std::string line;
  *lines = 0;
  while (std::getline(in, line)) {
    const size_t bar = line.find(" | ");
    if (bar == std::string::npos) continue;
    ++*lines;
    const size_t verdict = line.find("| removed: ");
    if (verdict != std::string::npos)
      removed[std::stoi(line.substr(0, bar))] = line.substr(verdict + 11);
  }
  return removed;
}

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Explain, AgreesWithARealRunAndChangesNothing) {
  ProgramDir prog;
  prog.WriteConfig(kConfig);
  prog.root().MakeDir("mail");
  const std::string pkt = MakePacket(Corpus(300));
  prog.root().Write("mail/0000abcd.pkt", pkt);
  const std::vector<std::string> before = Listing(prog.root().path());

  const RunOutput explained = prog.Run({"--explain", prog.Path("mail/0000abcd.pkt")});
  ASSERT_EQ(explained.exit_code, 0) << explained.out;
  EXPECT_EQ(Listing(prog.root().path()), before);  // nothing created or removed
  EXPECT_EQ(prog.root().Read("mail/0000abcd.pkt"), pkt);
  int lines = 0;
  const std::map<int, std::string> expected = RemovedByExplain(explained.out, &lines);
  EXPECT_EQ(lines, 300) << explained.out;
  EXPECT_NE(explained.out.find("| kept by KEEPADDR \"2:5020/7\" (line 8)"), std::string::npos);
  EXPECT_NE(explained.out.find("| not tested: KEEPAREA"), std::string::npos);
  EXPECT_NE(explained.out.find("| no rule"), std::string::npos);
  ASSERT_GT(expected.size(), 50u);

  const RunOutput run = prog.Run({prog.Path("mail/*.pkt")});
  ASSERT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(RemovedByRun(prog.root().Read("prog/JUNKSIFT.LOG")), expected);

  // -v names every rule under its message; a file that cannot be read is
  // said and makes the status 4.
  const RunOutput verbose =
      prog.Run({"-v", "--explain", prog.Path("mail/0000abcd.pkt"), prog.Path("mail/none.pkt")});
  EXPECT_EQ(verbose.exit_code, 4) << verbose.out;
  EXPECT_NE(verbose.out.find("       matched KILLFROM\n"), std::string::npos) << verbose.out;
  EXPECT_NE(verbose.out.find("! Cannot read " + prog.Path("mail/none.pkt")), std::string::npos);
}

// A packet is taken by its name, as a run takes it, even when its header
// starts like an archive: node 282 writes 1A 01, the signature of ARC.
TEST(Explain, TakesAPacketByItsNameWhateverItStartsWith) {
  ProgramDir prog;
  prog.WriteConfig(std::string(kConfig) + "UNPACK ARC sh -c 'exit 3'\r\n");
  prog.root().MakeDir("mail");
  const std::string pkt = MakePacket(Corpus(40), true, PacketHeaderBytes({2, 236, 282, 0}));
  ASSERT_EQ(pkt.substr(0, 2), "\x1A\x01");
  prog.root().Write("mail/0000abcd.pkt", pkt);
  const RunOutput explained = prog.Run({"--explain", prog.Path("mail/0000abcd.pkt")});
  EXPECT_EQ(explained.exit_code, 0) << explained.out;
  int lines = 0;
  const std::map<int, std::string> expected = RemovedByExplain(explained.out, &lines);
  EXPECT_EQ(lines, 40) << explained.out;
  const RunOutput run = prog.Run({prog.Path("mail/*.pkt")});
  ASSERT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(RemovedByRun(prog.root().Read("prog/JUNKSIFT.LOG")), expected);
  EXPECT_FALSE(expected.empty());
}

// A directory is named as one, not "Access denied"; the files after it
// are still explained.
TEST(Explain, SaysADirectoryIsOne) {
  ProgramDir prog;
  prog.WriteConfig(kConfig);
  prog.root().MakeDir("mail");
  prog.root().Write("mail/0000abcd.pkt", MakePacket(Corpus(3)));
  const RunOutput out = prog.Run({"--explain", prog.Path("mail"), prog.Path("mail/0000abcd.pkt")});
  EXPECT_EQ(out.exit_code, 4) << out.out;
  EXPECT_NE(out.out.find("! " + prog.Path("mail") +
                         " is a directory: name the packets and bundles in it\n"),
            std::string::npos)
      << out.out;
  EXPECT_EQ(out.out.find("Access denied"), std::string::npos) << out.out;
  EXPECT_NE(out.out.find("\n   3 | "), std::string::npos) << out.out;
}

}  // namespace
}  // namespace js::testing
