// Interop: the returned netmail and the operator's report that a real run
// writes are read by CrashMail, which exports them into packets with the
// right names, subject, addresses and body; our own filter then reads the
// exported return back.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/packet_builder.h"
#include "testing/program_run.h"
#include "testing/temp_dir.h"

namespace js::testing {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

uint16_t WordAt(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

struct ExportedMessage {
  uint16_t orig_node = 0, dest_node = 0, orig_net = 0, dest_net = 0;
  std::string to, from, subject, text;
};

// The messages of a Type-2 packet, read by the FTS-0001 layout.
std::vector<ExportedMessage> ReadPacket(const std::string& b) {
  std::vector<ExportedMessage> out;
  size_t at = 58;
  auto cstring = [&b, &at] {
    size_t end = b.find('\0', at);
    if (end == std::string::npos) end = b.size();
    std::string s = b.substr(at, end - at);
    at = end + 1;
    return s;
  };
  while (at + 34 <= b.size() && WordAt(b, at) == 2) {
    ExportedMessage m;
    m.orig_node = WordAt(b, at + 2);
    m.dest_node = WordAt(b, at + 4);
    m.orig_net = WordAt(b, at + 6);
    m.dest_net = WordAt(b, at + 8);
    at += 34;
    m.to = cstring();
    m.from = cstring();
    m.subject = cstring();
    m.text = cstring();
    out.push_back(m);
  }
  return out;
}

// A stored message's body without its final NUL.
std::string StoredBody(const std::string& file) {
  return file.substr(190, file.size() - 191);
}

// An old, already sent local message.
std::string OldSentMessage() {
  std::string old(190, '\0');
  old.replace(0, 3, "Old");
  old[186] = '\x08';  // Sent
  old[187] = '\x01';  // Local
  return old + "old\r" + std::string(1, '\0');
}

TEST(ReportInterop, CrashMailExportsWhatWeWriteAndWeReadItBack) {
  if (RunCommand("command -v crashmail").exit_code != 0) GTEST_SKIP() << "crashmail not installed";
  ProgramDir prog;
  TempDir& root = prog.root();
  const std::string netmail = prog.Path("netmail/");

  // An older, already sent message holds number 1 (CrashMail keeps its
  // high-water mark there and never exports it).
  root.Write("netmail/1.msg", OldSentMessage());

  prog.WriteConfig(
      "ADDRESS 2:236/100\r\n"
      "NETMAIL " + netmail + "\r\n"
      "NETRETURN\r\n"
      "KILLFROM N John Spammer\r\n");
  root.Write("prog/JUNKSIFT.TXT", "Your netmail was not accepted here.\r\n");
  PktMessage spam;
  spam.orig_node = 5;
  spam.dest_node = 100;
  spam.from = "John Spammer";
  spam.to = "Sysop";
  spam.subject = "Cheap pills";
  spam.text = "\x01INTL 2:236/100 2:236/5\rBuy now!\r";
  PktMessage good;
  good.orig_node = 5;
  good.dest_node = 100;
  good.from = "Jane Friend";
  good.to = "Sysop";
  root.Write("mail/00000001.pkt",
             MakePacket({spam, good}, true, PacketHeaderBytes({2, 236, 5, 0}, {2, 236, 100, 0})));
  RunOutput run = prog.Run({prog.Path("mail/*.pkt")});
  ASSERT_EQ(run.exit_code, 0) << run.out;
  ASSERT_TRUE(Contains(run.out, "  Action       : Netmail was returned")) << run.out;
  ASSERT_TRUE(Contains(run.out, "  Netmail report was written")) << run.out;

  // 2.msg is the return, 3.msg the report; CrashMail exports only local
  // mail, so the report goes out as a copy with the Local bit.
  std::string returned = TempDir::ReadFile(netmail + "2.msg");
  std::string report = TempDir::ReadFile(netmail + "3.msg");
  ASSERT_GT(returned.size(), 191u);
  ASSERT_GT(report.size(), 191u);
  report[187] = static_cast<char>(report[187] | 0x01);
  root.Write("netmail/4.msg", report);

  root.MakeDir("cm/outb");
  root.MakeDir("cm/inb");
  root.MakeDir("cm/tmp");
  const std::string cm = prog.Path("cm/");
  root.Write("cm/crashmail.prefs",
             "SYSOP \"Test Sysop\"\n"
             "LOGFILE \"" + cm + "crashmail.log\"\n"
             "LOGLEVEL 5\n"
             "INBOUND \"" + cm + "inb\"\n"
             "OUTBOUND \"" + cm + "outb\"\n"
             "TEMPDIR \"" + cm + "tmp\"\n"
             "CREATEPKTDIR \"" + cm + "tmp\"\n"
             "PACKETDIR \"" + cm + "outb\"\n"
             "AKA 2:236/1.0\n"
             "NODE 2:236/5.0 \"\" \"\"\n"
             "NODE 2:236/100.0 \"\" \"\"\n"
             "ROUTE \"2:236/5.0\" \"2:236/5.0\" 2:236/1.0\n"
             "ROUTE \"2:236/100.0\" \"2:236/100.0\" 2:236/1.0\n"
             "NETMAIL \"NETMAIL\" 2:236/1.0 MSG \"" + prog.Path("netmail") + "\"\n");
  RunOutput scan = RunCommand("crashmail SETTINGS " + ShellQuote(cm + "crashmail.prefs") + " SCAN");
  ASSERT_EQ(scan.exit_code, 0) << scan.out;
  std::string cm_log = TempDir::ReadFile(cm + "crashmail.log");
  EXPECT_TRUE(Contains(cm_log, "2 messages exported")) << cm_log;

  // The return, to the spammer's node.
  std::vector<ExportedMessage> to_sender = ReadPacket(TempDir::ReadFile(cm + "outb/00ec0005.out"));
  ASSERT_EQ(to_sender.size(), 1u) << cm_log;
  const ExportedMessage& r = to_sender[0];
  EXPECT_EQ(r.from, "Junksift Junkmail Manager");
  EXPECT_EQ(r.to, "John Spammer");
  EXPECT_EQ(r.subject, "Returning unwanted netmail");
  EXPECT_EQ(r.orig_net, 236);
  EXPECT_EQ(r.orig_node, 100);
  EXPECT_EQ(r.dest_net, 236);
  EXPECT_EQ(r.dest_node, 5);
  EXPECT_EQ(r.text.substr(0, StoredBody(returned).size()), StoredBody(returned));
  EXPECT_TRUE(Contains(r.text, "\x01INTL 2:236/5 2:236/100\r"));
  EXPECT_TRUE(Contains(r.text, "\rYour netmail was not accepted here.\r"));
  EXPECT_TRUE(Contains(r.text, "\r@INTL 2:236/100 2:236/5\rBuy now!\r"));

  // The report, from this system to itself.
  std::vector<ExportedMessage> to_self = ReadPacket(TempDir::ReadFile(cm + "outb/00ec0064.out"));
  ASSERT_EQ(to_self.size(), 1u) << cm_log;
  const ExportedMessage& p = to_self[0];
  EXPECT_EQ(p.from, "Junksift Junkmail Manager");
  EXPECT_EQ(p.to, "Sysop");
  EXPECT_EQ(p.subject, "Junksift Report");
  EXPECT_EQ(p.orig_net, 236);
  EXPECT_EQ(p.orig_node, 100);
  EXPECT_EQ(p.dest_net, 236);
  EXPECT_EQ(p.dest_node, 100);
  EXPECT_EQ(p.text.substr(0, StoredBody(report).size()), StoredBody(report));
  EXPECT_TRUE(Contains(p.text, "John Spammer"));
  EXPECT_TRUE(Contains(p.text, "Spam messages removed"));

  // Our filter reads the exported return back and finds it by its subject;
  // its sender is this program's own, a protected one, so it is kept.
  prog.WriteConfig("ADDRESS 2:236/5\r\nKILLSUBJECT N Returning unwanted netmail\r\n");
  root.Write("back/00ec0005.pkt", TempDir::ReadFile(cm + "outb/00ec0005.out"));
  RunOutput back = prog.Run({prog.Path("back/*.pkt")});
  ASSERT_EQ(back.exit_code, 0) << back.out;
  EXPECT_TRUE(Contains(back.out, "  Action       : Kept, protected sender")) << back.out;
  EXPECT_TRUE(Contains(back.out, "Spam messages removed     :              0")) << back.out;
  EXPECT_TRUE(Contains(back.out, "Total messages            :              1")) << back.out;
  bool filed = false;
  for (const auto& e : fs::directory_iterator(prog.prog("SPAMMED"))) {
    if (Contains(TempDir::ReadFile(e.path().string()), "Returning unwanted netmail")) filed = true;
  }
  EXPECT_TRUE(filed);
}

// A spammer who writes CR and byte 1 into his name and subject cannot add
// kludges (INTL, TOPT) that route our return elsewhere: CrashMail SCAN
// sends it to the node it really came from.
TEST(ReportInterop, ForgedFieldsCannotRouteTheReturn) {
  if (RunCommand("command -v crashmail").exit_code != 0) GTEST_SKIP() << "crashmail not installed";
  ProgramDir prog;
  TempDir& root = prog.root();
  const std::string netmail = prog.Path("netmail/");
  root.Write("netmail/1.msg", OldSentMessage());  // CrashMail's high-water mark
  prog.WriteConfig("ADDRESS 2:236/100\r\nNETMAIL " + netmail +
                   "\r\nNETRETURN\r\nKILLTEXT N Buy now\r\n");
  PktMessage spam;
  spam.orig_node = 5;
  spam.dest_node = 100;
  spam.from = "Spam\r\x01TOPT 9";
  spam.to = "Sysop";
  spam.subject = "Hi\r\x01INTL 1:1/1 2:236/100";
  spam.text = "Buy now!\r";
  root.Write("mail/00000001.pkt",
             MakePacket({spam}, true, PacketHeaderBytes({2, 236, 5, 0}, {2, 236, 100, 0})));
  RunOutput run = prog.Run({prog.Path("mail/*.pkt")});
  ASSERT_EQ(run.exit_code, 0) << run.out;
  ASSERT_TRUE(Contains(run.out, "  Action       : Netmail was returned")) << run.out;

  const std::string cm = prog.Path("cm/");
  for (const char* d : {"cm/outb", "cm/inb", "cm/tmp"}) root.MakeDir(d);
  root.Write("cm/crashmail.prefs",
             "SYSOP \"Test Sysop\"\n"
             "LOGFILE \"" + cm + "crashmail.log\"\nLOGLEVEL 5\n"
             "INBOUND \"" + cm + "inb\"\nOUTBOUND \"" + cm + "outb\"\n"
             "TEMPDIR \"" + cm + "tmp\"\nCREATEPKTDIR \"" + cm + "tmp\"\n"
             "PACKETDIR \"" + cm + "outb\"\n"
             "AKA 2:236/1.0\n"
             "NODE 2:236/5.0 \"\" \"\"\nNODE 2:236/100.0 \"\" \"\"\nNODE 1:1/1.0 \"\" \"\"\n"
             "ROUTE \"2:236/5.0\" \"2:236/5.0\" 2:236/1.0\n"
             "ROUTE \"2:236/100.0\" \"2:236/100.0\" 2:236/1.0\n"
             "ROUTE \"*\" \"1:1/1.0\" 2:236/1.0\n"
             "NETMAIL \"NETMAIL\" 2:236/1.0 MSG \"" + prog.Path("netmail") + "\"\n");
  RunOutput scan = RunCommand("crashmail SETTINGS " + ShellQuote(cm + "crashmail.prefs") + " SCAN");
  ASSERT_EQ(scan.exit_code, 0) << scan.out;
  const std::string cm_log = TempDir::ReadFile(cm + "crashmail.log");

  EXPECT_FALSE(fs::exists(cm + "outb/00010001.out")) << cm_log;
  std::vector<ExportedMessage> to_sender = ReadPacket(TempDir::ReadFile(cm + "outb/00ec0005.out"));
  ASSERT_EQ(to_sender.size(), 1u) << cm_log;
  const ExportedMessage& r = to_sender[0];
  EXPECT_EQ(r.to, "Spam @TOPT 9");
  EXPECT_EQ(r.dest_net, 236);
  EXPECT_EQ(r.dest_node, 5);
  EXPECT_TRUE(Contains(r.text, "\rFrom   : Spam @TOPT 9\r")) << r.text;
  EXPECT_TRUE(Contains(r.text, "\rSubject: Hi @INTL 1:1/1 2:236/100\r")) << r.text;
  EXPECT_FALSE(Contains(r.text, "\x01TOPT") || Contains(r.text, "\x01INTL 1:1/1")) << r.text;
}

}  // namespace
}  // namespace js::testing
