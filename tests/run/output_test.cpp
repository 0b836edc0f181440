// Operator output gathers the log and report lines and writes them in one
// piece: nothing may be lost or reordered by that, not on a fatal stop
// either, and the report's fatal line still reports its failure.  A
// warning keeps every character everywhere; other lines keep to the
// terminal's width on the screen and to 128 characters in the files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/output.h"
#include "testing/fault_host.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

class OutputTest : public ::testing::Test {
 protected:
  OutputTest() : out(host) {
    host.SetClock({1997, 3, 5, 14, 5, 9, 0});
    EXPECT_TRUE(out.OpenLog(dir.Path("JUNKSIFT.LOG")).ok());
    out.CreateReport(dir.Path("REPORT.TXT"));
  }
  testing::TempDir dir;
  testing::FaultHost host;
  Output out;
};

TEST_F(OutputTest, LinesReachTheFilesInOrderOnFlush) {
  out.WriteLogBanner("Opened");
  out.LogLine(false, "first");
  out.LogLine(true, "second");
  EXPECT_EQ(host.recorded().lines.size(), 2u);  // the screen at once
  out.Flush();
  EXPECT_EQ(dir.Read("JUNKSIFT.LOG"),
            "|----------------| Opened  5-Mar-1997 14:05:09  ---------------------\r\n"
            "| 14:05:09  SPAM | first\r\n"
            "| 14:05:09  SPAM | second\r\n");
  EXPECT_EQ(dir.Read("REPORT.TXT"), " second\r\n");

  // Many lines: a full buffer is written on its own, and none goes missing.
  std::string expected = dir.Read("JUNKSIFT.LOG");
  for (int i = 0; i < 2000; ++i) {
    out.LogLine(false, "line " + std::to_string(i));
    expected += "| 14:05:09  SPAM | line " + std::to_string(i) + "\r\n";
  }
  EXPECT_GT(dir.Read("JUNKSIFT.LOG").size(), 32u * 1024);
  out.CloseLog();
  EXPECT_EQ(dir.Read("JUNKSIFT.LOG"), expected);
}

TEST_F(OutputTest, ReportLineGoesOutAfterTheGatheredOnesAndReportsFailure) {
  out.LogLine(true, "Area         : TEST");
  ASSERT_TRUE(out.WriteReportLine("").ok());
  EXPECT_EQ(dir.Read("REPORT.TXT"), " Area         : TEST\r\n\r\n");

  host.DiskFullAfter("REPORT.TXT", 0);
  out.CreateReport(dir.Path("REPORT.TXT"));
  EXPECT_EQ(out.WriteReportLine("").code(), kDosWriteFault);
}

std::vector<std::string> ScreenTexts(const testing::RecordingConsole& console) {
  std::vector<std::string> texts;
  for (const auto& line : console.lines) texts.push_back(line.text);
  return texts;
}

TEST_F(OutputTest, ScreenLinesFollowTheTerminalAndWarningsWrapWhole) {
  const std::string link = "! Symbolic link out of the mail directory, left alone: A -> B";
  const std::string deleted =
      "  Deleted message 2 in /home/sysop/src/junksift/build/demo/mail/0000fff4.pkt";
  struct Case {
    const char* what;
    std::string text;
    int width;  // 0: standard output is no terminal
    std::vector<std::string> screen;
  } cases[] = {
      {"warning on a narrow terminal: every character, one column kept free",
       link,
       40,
       {"| 14:05:09  SPAM | ! Symbolic link out ", "of the mail directory, left alone: A ->",
        " B"}},
      {"warning that fits", link, 81, {"| 14:05:09  SPAM | " + link}},
      {"warning without a terminal", link, 0, {"| 14:05:09  SPAM | " + link}},
      {"other line on a terminal: cut, with a blank at its end",
       deleted,
       40,
       {"| 14:05:09  SPAM |   Deleted message 2 "}},
      {"other line on an 80-column terminal",
       deleted,
       80,
       {("| 14:05:09  SPAM | " + deleted).substr(0, 78) + " "}},
      {"other line without a terminal: whole", deleted, 0, {"| 14:05:09  SPAM | " + deleted}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.recorded().lines.clear();
    host.recorded().screen_width = c.width;
    out.LogLine(false, c.text);
    EXPECT_EQ(ScreenTexts(host.recorded()), c.screen);
    for (const auto& line : host.recorded().lines) EXPECT_EQ(line.attribute, 3);
  }
  out.Flush();  // the log never depends on the screen
  const std::string log = dir.Read("JUNKSIFT.LOG");
  for (const Case& c : cases) {
    EXPECT_NE(log.find("| 14:05:09  SPAM | " + c.text + "\r\n"), std::string::npos) << c.what;
  }
}

// The warning the operator must act on, with a path longer than a log
// line: whole in the log and the report, and on the screen its pieces
// join up to it.  Other lines keep the 128-character cut in the files.
TEST_F(OutputTest, LongWarningIsWholeInTheFilesOtherLinesAreCutAt128) {
  const std::string warning =
      "! Packet left as it is (Permission denied): /var/spool/ftn/outbound/" +
      std::string(120, 'd') + "/00ec0064.pnt/0000fff4.pkt";
  const std::string other = "  Subject      : " + std::string(150, 's');
  host.recorded().screen_width = 80;
  out.LogLine(true, warning);
  out.LogLine(true, other);
  out.Flush();

  const std::string whole = "| 14:05:09  SPAM | " + warning;
  ASSERT_GT(whole.size(), kLogLineMax);
  const std::vector<std::string> screen = ScreenTexts(host.recorded());
  ASSERT_EQ(screen.size(), (whole.size() + 78) / 79 + 1);
  std::string joined;
  for (size_t i = 0; i + 1 < screen.size(); ++i) {
    EXPECT_LE(screen[i].size(), 79u);
    joined += screen[i];
  }
  EXPECT_EQ(joined, whole);
  EXPECT_EQ(screen.back().size(), 79u);  // the other line, cut

  const std::string cut_line = ("| 14:05:09  SPAM | " + other).substr(0, kLogLineMax);
  EXPECT_EQ(dir.Read("JUNKSIFT.LOG"), whole + "\r\n" + cut_line + "\r\n");
  EXPECT_EQ(dir.Read("REPORT.TXT"),
            " " + warning + "\r\n " + other.substr(0, kLogLineMax) + "\r\n");
}

// A log that exists but cannot be appended to is never replaced.
TEST(OutputLog, ExistingLogIsNeverReplaced) {
  testing::TempDir dir;
  testing::FaultHost host;
  dir.Write("JUNKSIFT.LOG", "older runs\r\n");
  host.FailOpen("JUNKSIFT.LOG", kDosAccessDenied, OpenMode::kAppend);
  Output out(host);
  EXPECT_FALSE(out.OpenLog(dir.Path("JUNKSIFT.LOG")).ok());
  EXPECT_EQ(dir.Read("JUNKSIFT.LOG"), "older runs\r\n");
}

}  // namespace
}  // namespace js
