// Control characters in file names and forged message fields never break a
// line of what the program writes: screen, log, REPORT.TXT and the repack
// scripts.  The files themselves are still found by their real names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/packet_builder.h"
#include "testing/program_run.h"

namespace js::testing {
namespace {

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// Lines of a CR LF text; a CR or LF that is not part of a CR LF pair is
// reported as a line of its own holding "<broken>".
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      lines.push_back(line);
      line.clear();
      ++i;
    } else if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back("<broken>");
    } else {
      line += text[i];
    }
  }
  return lines;
}

bool HasKludgeOrEscape(const std::string& text) {
  return text.find_first_of("\x01\x1b") != std::string::npos;
}

TEST(OddNames, NamesAndForgedFieldsNeverBreakALine) {
  if (RunCommand("command -v zip && command -v unzip").exit_code != 0) GTEST_SKIP() << "no zip";
  ProgramDir prog;
  prog.WriteConfig(
      "ADDRESS 2:236/100\r\nKILLTEXT B Buy now\r\n"
      "UNPACK ZIP unzip -oCjq\r\nPACKER ZIP zip -jq\r\n");
  TempDir& root = prog.root();
  PktMessage spam;
  spam.from = "Spam\r\x01TOPT 9";
  spam.to = "All\n\x1b[2J";
  spam.subject = "Hi\r\x01INTL 1:1/1 2:236/100";
  spam.date = "05 Mar\r\x01X";
  spam.text = "AREA:TEST\r\x01PID: x\ny\rBuy now\r";
  PktMessage ham;
  ham.text = "AREA:TEST\rhello\r";

  const std::string packet = "new\nline\x1b[2J.pkt";
  root.Write("mail/" + packet, MakePacket({ham, spam}));
  root.Write("pack/0a1b2c3d.pkt", MakePacket({spam, ham}));
  const std::string bundle = "0\n01f00d.mo0";
  ASSERT_EQ(RunCommand("cd " + ShellQuote(root.Path("pack")) + " && zip -q " +
                       ShellQuote(root.Path("mail/" + bundle)) + " 0a1b2c3d.pkt")
                .exit_code,
            0);

  RunOutput r = prog.Run({root.Path("mail/*.*")});
  ASSERT_EQ(r.exit_code, 0) << r.out;

  // Both files were filtered under their real names.
  EXPECT_EQ(root.Read("mail/" + packet), MakePacket({ham}));
  RunOutput unpacked = RunCommand("unzip -p " + ShellQuote(root.Path("mail/" + bundle)));
  EXPECT_TRUE(Contains(unpacked.out, "hello")) << unpacked.out;
  EXPECT_FALSE(Contains(unpacked.out, "Buy now"));

  // Screen and log: every line begins with the prefix (or is a banner or an
  // empty line), and shows the names with "?".
  EXPECT_FALSE(HasKludgeOrEscape(r.out)) << r.out;
  EXPECT_TRUE(Contains(r.out, "new?line?[2J.pkt")) << r.out;
  const std::string log = TempDir::ReadFile(prog.prog("JUNKSIFT.LOG"));
  EXPECT_FALSE(HasKludgeOrEscape(log));
  for (const std::string& line : CrLfLines(log)) {
    EXPECT_TRUE(line.empty() || line[0] == '|') << line;
  }
  EXPECT_TRUE(Contains(log, "new?line?[2J.pkt : Deleted message 2\r\n")) << log;
  EXPECT_TRUE(Contains(log, "* Unpacking [ZIP] : " + root.Path("mail/0?01f00d.mo0") + "\r\n"))
      << log;
  EXPECT_TRUE(Contains(log, "  From         : Spam @TOPT 9\r\n")) << log;
  EXPECT_TRUE(Contains(log, "  Kludge       : PID: x\r\n")) << log;

  // REPORT.TXT: every line begins with a blank or is empty.
  const std::string report = TempDir::ReadFile(prog.prog("REPORT.TXT"));
  EXPECT_FALSE(HasKludgeOrEscape(report));
  for (const std::string& line : CrLfLines(report)) {
    EXPECT_TRUE(line.empty() || line[0] == ' ') << line;
  }
  EXPECT_TRUE(Contains(report, "   Subject      : Hi @INTL 1:1/1 2:236/100\r\n")) << report;
  EXPECT_TRUE(Contains(report, "   Written      : 05 Mar @X\r\n")) << report;

  // The scripts: CR LF lines in REPACK.BAT; no raw name or field anywhere.
  const std::string bat = TempDir::ReadFile(prog.prog("SPAMMED/REPACK.BAT"));
  for (const std::string& line : CrLfLines(bat)) EXPECT_NE(line, "<broken>");
  const std::string sh = TempDir::ReadFile(prog.prog("SPAMMED/REPACK.SH"));
  for (const std::string& script : {bat, sh}) {
    EXPECT_FALSE(HasKludgeOrEscape(script));
    EXPECT_FALSE(Contains(script, "\r\x01") || Contains(script, bundle) || Contains(script, packet));
  }
  EXPECT_EQ(sh.find('\r'), std::string::npos);
  EXPECT_EQ(RunCommand("sh -n " + ShellQuote(prog.prog("SPAMMED/REPACK.SH"))).exit_code, 0);
}

}  // namespace
}  // namespace js::testing
