// Returned netmail: the whole message byte for byte, the kludges copied
// from the removed message, and the ways the return can fail.
#include "filter/netmail_return.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/fault_host.h"
#include "testing/le_bytes.h"
#include "testing/temp_dir.h"
#include "testing/test_run.h"

namespace js {
namespace {

using namespace std::string_literals;
using testing::FaultHost;
using testing::Field;
using testing::Word;
using testing::TempDir;


PackedMessage Spam(const std::string& text) {
  PackedMessage m;
  m.header.type = 2;
  m.header.orig_node = 5;
  m.header.orig_net = 236;
  m.header.dest_node = 100;
  m.header.dest_net = 236;
  std::memcpy(m.header.date_time.data(), "05 Mar 97  14:05:09", 19);
  m.from_name = "John Spammer";
  m.to_name = "Sysop";
  m.subject = "Buy now";
  m.text = text;
  return m;
}

class NetmailReturn : public ::testing::Test {
 protected:
  NetmailReturn() : ctx_(host_) {
    host_.SetClock(LocalTime{1997, 3, 5, 14, 5, 9, 0});
    dir_.MakeDir("prog");
    dir_.MakeDir("netmail");
    ctx_.home_dir = dir_.Path("prog/");
    ctx_.return_text = dir_.Path("prog/JUNKSIFT.TXT");
    ctx_.config.netmail_dir = dir_.Path("netmail/");
    ctx_.config.own_address = FtnAddress{2, 236, 100, 0};
    ctx_.config.net_return = true;
  }
  FatalStop TryReturn(const PackedMessage& m) {
    unsigned next = 0;
    return ReturnNetmail(host_, ctx_.Settings(), ctx_.record, m, [&next] { return next++; });
  }
  void Return(const PackedMessage& m) { EXPECT_TRUE(TryReturn(m).ok()); }
  std::vector<std::string> LoggedTexts() { return host_.recorded().LineTexts(); }

  TempDir dir_;
  FaultHost host_;
  testing::TestRun ctx_;
};

TEST_F(NetmailReturn, AnswersTheSenderWithTheOperatorsTextAndAQuote) {
  dir_.Write("prog/JUNKSIFT.TXT", "Your mail was not accepted.\r\nPlease stop.\r\n\x1a");
  // A text the mail user may read but not write: it is only read.
  host_.FailOpen("JUNKSIFT.TXT", kDosAccessDenied, OpenMode::kReadWrite);
  dir_.Write("netmail/3.msg", "older mail");
  Return(Spam("\x01INTL 2:236/100 2:236/5\r\x01" "FMPT 7\rBuy cheap stuff\r\0"s));

  std::string expected =
      Field("Junksift Junkmail Manager", 36) + Field("John Spammer", 36) +
      Field("Returning unwanted netmail", 72) + " 5-Mar-97  14:05:09\0"s +
      Word(0) /*timesRead*/ + Word(5) /*destNode*/ + Word(100) /*origNode*/ + Word(0) +
      Word(236) /*origNet*/ + Word(236) /*destNet*/ + std::string(8, '\0') + Word(0) +
      Word(kMsgPrivate | kMsgLocal) + Word(0) +
      "\x01" "MSGID: 2:236/100 01234567\r"
      "\x01" "INTL 2:236/5 2:236/100\r"
      "\x01" "TOPT 7\r"
      "Your mail was not accepted.\r"
      "Please stop.\r"
      "Date   : 05 Mar 97  14:05:09\r"
      "From   : John Spammer\r"
      "To     : Sysop\r"
      "Subject: Buy now\r\r"
      "@INTL 2:236/100 2:236/5\r@FMPT 7\rBuy cheap stuff\r "
      "\r--- Junksift 1.5\r\0"s;
  EXPECT_EQ(dir_.Read("netmail/4.msg"), expected);
  EXPECT_EQ(dir_.Read("netmail/3.msg"), "older mail");
  EXPECT_EQ(LoggedTexts(), std::vector<std::string>{"  Action       : Netmail was returned"});
}

TEST_F(NetmailReturn, PointSystemWithoutOperatorTextOrKludges) {
  ctx_.config.own_address = FtnAddress{2, 236, 100, 3};
  PackedMessage m = Spam("Hi\r\0\0"s);  // last message of its packet
  // A date field with bytes behind its zero byte: only the text before it.
  std::memcpy(m.header.date_time.data(), "05 Mar 97\0junk junk", 19);
  Return(m);
  EXPECT_EQ(dir_.Read("netmail/1.msg").substr(kStoredHeaderSize),
            "\x01" "MSGID: 2:236/100.3 01234567\r"
            "\x01" "FMPT 3\r"
            "Date   : 05 Mar 97\r"
            "From   : John Spammer\r"
            "To     : Sysop\r"
            "Subject: Buy now\r\r"
            "Hi\r  "
            "\r--- Junksift 1.5\r\0"s);
}

// RETURNHEADERS: the head lines and the first ten text lines, kludges
// left out; the rest of a long message never goes back.
TEST_F(NetmailReturn, HeadersOnlyQuotesTheFirstTenTextLines) {
  ctx_.config.return_headers = true;
  std::string text =
      "\x01"
      "PID: X\r";
  for (int i = 1; i <= 12; ++i) text += "line " + std::to_string(i) + "\r";
  Return(Spam(text + "\0"s));
  const std::string body = dir_.Read("netmail/1.msg").substr(kStoredHeaderSize);
  EXPECT_NE(body.find("Subject: Buy now\r\rline 1\r"), std::string::npos) << body;
  EXPECT_NE(body.find("line 10\r"), std::string::npos);
  EXPECT_EQ(body.find("line 11"), std::string::npos);
  EXPECT_EQ(body.find("PID"), std::string::npos);
  EXPECT_EQ(body.substr(body.size() - 19), "\r--- Junksift 1.5\r\0"s);
}

// A sender who writes CR and byte 1 into his name or subject must not add
// kludge lines (INTL, TOPT) that route our return somewhere else.
TEST_F(NetmailReturn, ForgedFieldsCannotStartALineOrAKludge) {
  PackedMessage m = Spam("Buy\r\0"s);
  m.from_name = "Spam\r\x01TOPT 9";
  m.to_name = "Sysop\n\x01" "FMPT 3";
  m.subject = "Hi\r\x01INTL 1:1/1 2:236/100";
  std::memcpy(m.header.date_time.data(), "05 Mar\r\x01" "FLAGS 9", 16);
  Return(m);
  const std::string file = dir_.Read("netmail/1.msg");
  EXPECT_EQ(file.substr(36, 36), Field("Spam @TOPT 9", 36));
  EXPECT_EQ(file.substr(kStoredHeaderSize),
            "\x01" "MSGID: 2:236/100 01234567\r"
            "Date   : 05 Mar @FLAGS 9\r"
            "From   : Spam @TOPT 9\r"
            "To     : Sysop @FMPT 3\r"
            "Subject: Hi @INTL 1:1/1 2:236/100\r\r"
            "Buy\r "
            "\r--- Junksift 1.5\r\0"s);
}

TEST(ReturnKludges, CopiedAddressesStayOnTheirLineAndWithinBounds) {
  const FtnAddress own{2, 236, 100, 0};
  struct Case {
    std::string text;
    std::string intl;
    std::string topt;
  };
  const Case cases[] = {
      {"Plain text\r\0"s, "", ""},
      {"\x01INTL 2:236/100 2:236/5\rx\0"s, "\x01INTL 2:236/5 2:236/100\r", ""},
      {"\x01INTL 2:236/5\r\0"s, "\x01INTL 2:236/5 2:236/100\r", ""},
      // Kludges that end the text without a CR stop at the zero byte.
      {"\x01INTL 1:2/3 4:5/6\0\0"s, "\x01INTL 4:5/6 2:236/100\r", ""},
      {"\x01" "FMPT 7\0\0"s, "", "\x01TOPT 7\r"},
      {"\x01INTL 1:2/3 4:5/6\nnext line\r\0"s, "\x01INTL 4:5/6 2:236/100\r", ""},
      {"\x01INTL " + std::string(100, 'x') + "\r\0"s,
       "\x01INTL " + std::string(70, 'x') + " 2:236/100\r", ""},
      {"\x01" "FMPT 123456789\r\0"s, "", "\x01TOPT 12345\r"},
      // A byte 1 inside a copied value starts nothing.
      {"\x01INTL 1:2/3 4:5/6\x01TOPT 9\r\x01" "FMPT 7\x01X\r\0"s,
       "\x01INTL 4:5/6@TOPT 9 2:236/100\r", "\x01TOPT 7@X\r"},
      {"\x01intl 1:2/3 4:5/6\r\x01" "fmpt 7\r\0"s, "", ""},  // case counts
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReturnIntlLine(c.text, own), c.intl) << c.text;
    EXPECT_EQ(ReturnToptLine(c.text), c.topt) << c.text;
  }
}

TEST_F(NetmailReturn, WithoutNetmailDirectoryGoesToTheCurrentDirectory) {
  ctx_.config.netmail_dir.clear();
  dir_.MakeDir("work");
  dir_.Write("work/5.MSG", "x");
  std::string before = host_.CurrentDir();
  ASSERT_TRUE(host_.ChangeDir(dir_.Path("work")).ok());
  Return(Spam("Hi\r\0"s));
  EXPECT_TRUE(host_.ChangeDir(before).ok());
  EXPECT_TRUE(dir_.Exists("work/6.msg"));
  EXPECT_EQ(dir_.Read("work/5.MSG"), "x");
}

TEST_F(NetmailReturn, RefusedFileIsReported) {
  host_.FailOpen("netmail/", kDosAccessDenied, OpenMode::kCreateNew);
  Return(Spam("Hi\r\0"s));
  ASSERT_EQ(LoggedTexts().size(), 1u);
  EXPECT_EQ(LoggedTexts()[0].rfind("! Cannot write netmail in ", 0), 0u) << LoggedTexts()[0];
  EXPECT_EQ(ctx_.record.outcome.ExitStatus(0), kExitMailLeft);
}

// A cut-off message must not be sent on: it goes, and the stop is handed
// up with the file named in the log.
TEST_F(NetmailReturn, FailedWriteIsAFatalStopAndLeavesNoMessage) {
  host_.DiskFullAfter("netmail/", 200);
  const FatalStop stop = TryReturn(Spam("Hi\r\0"s));
  EXPECT_EQ(stop.line(), "Runtime error 101 at ReturnNetmail.\n");
  EXPECT_EQ(stop.exit_status(), 101);
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path("netmail")));
  ASSERT_FALSE(LoggedTexts().empty());
  EXPECT_EQ(LoggedTexts().back().rfind("! Cannot write " + dir_.Path("netmail/"), 0), 0u)
      << LoggedTexts().back();
}

}  // namespace
}  // namespace js
