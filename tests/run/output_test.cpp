// Operator output gathers the log and report lines and writes them in one
// piece: nothing may be lost or reordered by that, not on a fatal stop
// either, and the report's fatal line still reports its failure.
#include <gtest/gtest.h>

#include <string>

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

TEST_F(OutputTest, AFatalStopWritesTheGatheredLines) {
  EXPECT_EXIT(
      {
        out.LogLine(true, "  Deleted message 2");
        RuntimeError(host, 101, "FileSpamPacket");
      },
      ::testing::ExitedWithCode(101), "Runtime error 101 at FileSpamPacket\\.");
  EXPECT_EQ(dir.Read("JUNKSIFT.LOG"), "| 14:05:09  SPAM |   Deleted message 2\r\n");
  EXPECT_EQ(dir.Read("REPORT.TXT"), "   Deleted message 2\r\n");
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
