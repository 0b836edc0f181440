// The operator's netmail report, byte for byte, and what happens when it
// cannot be written.
#include "filter/operator_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/fault_host.h"
#include "testing/le_bytes.h"
#include "testing/temp_dir.h"
#include "testing/test_run.h"

namespace js {
namespace {

using testing::FaultHost;
using testing::Field;
using testing::Word;
using testing::TempDir;


// Runs WriteOperatorReport in a temporary directory and compares the message file and log lines it
// leaves behind. The input is REPORT.TXT under prog, the output is a numbered .msg file under
// netmail, and the fault host supplies a fixed clock and can refuse or cut off writes. The
// constructor sets the spam count to 1 because a count of zero writes nothing. A test therefore
// changes configuration, counters or faults first, then calls Write() and looks at the results.
class OperatorReport : public ::testing::Test {
 protected:
  OperatorReport() : ctx_(host_) {
    host_.SetClock(LocalTime{1997, 3, 5, 14, 5, 9, 0});
    dir_.MakeDir("prog");
    dir_.MakeDir("netmail");
    ctx_.home_dir = dir_.Path("prog/");
    ctx_.config.netmail_dir = dir_.Path("netmail/");
    ctx_.config.own_address = FtnAddress{2, 236, 100, 0};
    ctx_.record.counters.spam_count = 1;
  }

  void Write() {
    // The digits come from a counter restarted for each call, so the serial in the MSGID line is
    // predictable: 0, 1, 2 up to 7 gives 01234567.
    unsigned next = 0;
    WriteOperatorReport(host_, ctx_.Settings(), ctx_.record, [&next] { return next++; });
  }
  std::vector<std::string> MessageFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path("netmail"))) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }
  // Reads 1.msg, so it fits only tests that start with an empty netmail directory and write one
  // report.
  std::string Body() const { return dir_.Read("netmail/1.msg").substr(kStoredHeaderSize); }
  std::vector<std::string> LoggedTexts() { return host_.recorded().LineTexts(); }

  TempDir dir_;
  // ctx_ is constructed from host_, and members are built in the order of declaration, so host_
  // must stay above it.
  FaultHost host_;
  testing::TestRun ctx_;
};

TEST_F(OperatorReport, PostsReportTxtAsAPrivateNetmailToTheOperator) {
  dir_.Write("prog/REPORT.TXT",
             "\r\n"
             " * Removed from 2:236/5\r\n"
             "  Spam messages removed     :              1\r\n");
  // The highest number present is 7, so the report must become 8.msg and leave this file as it is.
  dir_.Write("netmail/7.msg", "older mail");
  Write();

  // The report goes from the operator to himself, so node 100 and net 236 each appear twice. The
  // date is given with length 20 to keep its closing zero byte. In the body each CR LF of
  // REPORT.TXT has become a single CR.
  std::string expected =
      Field("Junksift Junkmail Manager", 36) + Field("Sysop", 36) +
      Field("Junksift Report", 72) + std::string(" 5-Mar-97  14:05:09\0", 20) + Word(0) +
      Word(100) + Word(100) + Word(0) + Word(236) + Word(236) + std::string(8, '\0') +
      Word(0) + Word(kMsgPrivate) + Word(0) +
      "\x01" "MSGID: 2:236/100 01234567\r"
      "\x01" "INTL 2:236/100 2:236/100\r"
      "\r"
      " * Removed from 2:236/5\r"
      "  Spam messages removed     :              1\r"
      "\r--- Junksift 1.5\r" + std::string(1, '\0');
  EXPECT_EQ(dir_.Read("netmail/8.msg"), expected);
  EXPECT_EQ(dir_.Read("netmail/7.msg"), "older mail");
  EXPECT_EQ(LoggedTexts(), std::vector<std::string>{"  Netmail report was written"});
}

TEST_F(OperatorReport, PointSystemAddsFmptAndToptButKeepsTheFillZero) {
  ctx_.config.own_address = FtnAddress{2, 236, 100, 5};
  Write();
  std::string file = dir_.Read("netmail/1.msg");
  // Offset 176 follows from the widths before it: 36 + 36 + 72 + 20 and six words. Point 5 must
  // show up in the kludge lines only, not in these eight bytes.
  EXPECT_EQ(file.substr(176, 8), std::string(8, '\0'));
  EXPECT_EQ(file.substr(kStoredHeaderSize),
            "\x01" "MSGID: 2:236/100.5 01234567\r"
            "\x01" "INTL 2:236/100 2:236/100\r"
            "\x01" "FMPT 5\r"
            "\x01" "TOPT 5\r"
            "\r--- Junksift 1.5\r" + std::string(1, '\0'));  // no REPORT.TXT
}

TEST_F(OperatorReport, ReportBytesFromMailKeepTheBodyWhole) {
  // A subject carried a NUL and a Ctrl-Z into the report: the NUL becomes a
  // blank, the Ctrl-Z does not end the copy.
  using namespace std::string_literals;
  // The s suffix keeps the text behind the embedded NUL, which a plain literal would lose on
  // conversion to a string.
  dir_.Write("prog/REPORT.TXT", " Subject : a\0b\x1a" "c\r\n Last\r\n"s);
  Write();
  std::string body = Body();
  // The first NUL found must be the last byte, since an earlier one would end the message text
  // there.
  EXPECT_EQ(body.find('\0'), body.size() - 1);
  EXPECT_NE(body.find(" Subject : a b\x1a" "c\r Last\r\r--- Junksift 1.5\r"), std::string::npos);
}

TEST_F(OperatorReport, NothingWithoutNetmailDirectoryOrRemovals) {
  ctx_.record.counters.spam_count = 0;
  Write();
  // Now there are removals but no directory, so each of the two conditions is tested alone.
  ctx_.record.counters.spam_count = 3;
  ctx_.config.netmail_dir.clear();
  Write();
  EXPECT_TRUE(MessageFiles().empty());
  EXPECT_TRUE(LoggedTexts().empty());
}

TEST_F(OperatorReport, RefusedOrFullDirectoryIsReported) {
  host_.FailOpen("netmail/", kDosAccessDenied, OpenMode::kCreateNew);
  Write();
  ASSERT_EQ(LoggedTexts().size(), 1u);
  EXPECT_EQ(LoggedTexts()[0].rfind("! Cannot write netmail in ", 0), 0u) << LoggedTexts()[0];

  FaultHost full;
  // Every attempt to create a .msg file answers that it exists, so the search for a number has to
  // end by itself.
  full.FailOpen(".msg", kDosFileExists, OpenMode::kCreateNew);
  testing::TestRun ctx(full);
  ctx.config = ctx_.config;
  ctx.record.counters.spam_count = 1;
  WriteOperatorReport(full, ctx.Settings(), ctx.record, [] { return 0u; });
  ASSERT_EQ(full.recorded().lines.size(), 1u);
  // The raw log line has 19 characters in front of the message, and the expected text is 33 long.
  EXPECT_EQ(full.recorded().lines[0].text.substr(19, 33), "! No free message number left in ");
  EXPECT_TRUE(MessageFiles().empty());
}

TEST_F(OperatorReport, FailedWriteLeavesNoCutOffMessage) {
  dir_.Write("prog/REPORT.TXT", " line\r\n");
  // The limit of 100 bytes falls inside the 190-byte message head, so a started file has to be
  // removed again.
  host_.DiskFullAfter("netmail/", 100);
  Write();
  EXPECT_TRUE(MessageFiles().empty());
  EXPECT_EQ(LoggedTexts(), std::vector<std::string>{"! Netmail report not written, Dos error 101"});
  EXPECT_EQ(dir_.Read("prog/REPORT.TXT"), " line\r\n");
}

}  // namespace
}  // namespace js
