// Stored messages: the header bytes, the date field, MSGID lines and the
// choice of a message number that never replaces an existing file.
#include "ftn/stored_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/clock.h"
#include "testing/fault_host.h"
#include "testing/le_bytes.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

using testing::FaultHost;
using testing::Field;
using testing::Word;
using testing::TempDir;


// Compares the text and byte encoders with literals worked out by hand, then creates messages in a
// temporary directory and looks at the names chosen. The encoder tests touch no files. The
// numbering tests share a fixture that is built anew for each test, so files left by one cannot
// shift the numbers of another.
TEST(StoredHeader, LaysOutEveryFieldLittleEndian) {
  StoredMessageHeader h;
  h.from_user_name = "Junksift Junkmail Manager";
  h.to_user_name = "John Spammer";
  h.subject = "Returning unwanted netmail";
  h.date_time = StoredDateTime(LocalTime{1997, 1, 5, 14, 5, 9, 0});
  h.dest_node = 5;
  // Unequal bytes show the byte order: 34 12 is expected, while the attribute 0x0101 would look
  // the same either way.
  h.orig_node = 0x1234;
  h.orig_net = 236;
  h.dest_net = 0xFFFF;
  h.attribute = kMsgPrivate | kMsgLocal;
  auto bytes = EncodeStoredHeader(h);

  // The words follow the stored order: destination node, origin node, cost, origin net,
  // destination net. The widths are 36 + 36 + 72 + 20, six words, 8 and three words, 190 bytes.
  // The date passes its length of 20 because a plain literal would end before its zero byte.
  std::string expected = Field("Junksift Junkmail Manager", 36) + Field("John Spammer", 36) +
                         Field("Returning unwanted netmail", 72) +
                         std::string(" 5-Jan-97  14:05:09\0", 20) + Word(0) /*timesRead*/ +
                         Word(5) + Word(0x1234) + Word(0) /*cost*/ + Word(236) + Word(0xFFFF) +
                         std::string(8, '\0') /*fill*/ + Word(0) /*replyTo*/ + Word(0x0101) +
                         Word(0) /*nextReply*/;
  ASSERT_EQ(expected.size(), kStoredHeaderSize);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

TEST(StoredHeader, NamesAlwaysKeepTheirClosingNul) {
  StoredMessageHeader h;
  h.from_user_name = std::string(35, 'F');  // fits exactly
  h.to_user_name = std::string(40, 'T');    // cut to 35
  h.subject = std::string(80, 'S');         // cut to 71
  h.date_time = std::string(25, 'D');       // cut to 19
  auto b = EncodeStoredHeader(h);
  std::string s(b.begin(), b.end());
  EXPECT_EQ(s.substr(0, 36), std::string(35, 'F') + '\0');
  EXPECT_EQ(s.substr(36, 36), std::string(35, 'T') + '\0');
  EXPECT_EQ(s.substr(72, 72), std::string(71, 'S') + '\0');
  EXPECT_EQ(s.substr(144, 20), std::string(19, 'D') + '\0');
}

TEST(StoredDateTime, DayMonthTwoDigitYearAndTime) {
  struct Case {
    LocalTime t;
    const char* text;
  };
  // A one-digit day is padded with a space, 2000 becomes 00, and the trailing 99 neither shows nor
  // rounds 23:59:59 up.
  const Case cases[] = {
      {{1997, 1, 5, 14, 5, 9, 0}, " 5-Jan-97  14:05:09"},
      {{2000, 12, 31, 23, 59, 59, 99}, "31-Dec-00  23:59:59"},
      {{2026, 3, 17, 0, 0, 0, 0}, "17-Mar-26  00:00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StoredDateTime(c.t), std::string(c.text) + '\0');
  }
}

TEST(MsgIdLine, AddressWithPointOnlyWhenSetAndEightHexDigits) {
  unsigned next = 0;
  // Captures by reference, so the count runs on between lines: the first takes 0 to 7, the second
  // 8 to 15. Drawing more or fewer than eight digits for a line would shift the second serial.
  HexDigitSource counting = [&next] { return next++; };
  EXPECT_EQ(MsgIdLine(FtnAddress{2, 236, 100, 0}, counting),
            "\x01" "MSGID: 2:236/100 01234567\r");
  EXPECT_EQ(MsgIdLine(FtnAddress{2, 236, 100, 5}, counting),
            "\x01" "MSGID: 2:236/100.5 89abcdef\r");
  EXPECT_EQ(OwnAddressText(FtnAddress{2, 236, 100, 5}), "2:236/100");
  EXPECT_EQ(OwnAddressText(FtnAddress{65535, 0, 65535, 0}), "65535:0/65535");
}

TEST(MsgIdLine, SerialsRepeatForASeedAndDifferBetweenMessagesOfOneInstant) {
  FtnAddress own{2, 236, 100, 0};
  LocalTime now{2026, 3, 17, 12, 0, 0, 42};
  std::string a = MsgIdLine(own, SeededHexDigits(MsgIdSeed(now, 18)));
  EXPECT_EQ(a, MsgIdLine(own, SeededHexDigits(MsgIdSeed(now, 18))));
  EXPECT_NE(a, MsgIdLine(own, SeededHexDigits(MsgIdSeed(now, 19))));
  // The 9 is eight digits and the closing CR. Index 8 as the first other character below then
  // proves that all eight are lower-case hex.
  ASSERT_EQ(a.size(), std::string("\x01MSGID: 2:236/100 ").size() + 9);
  EXPECT_EQ(a.substr(a.size() - 9).find_first_not_of("0123456789abcdef"), 8u);
}

TEST(MessageNumberOfName, LeadingDigitsUpToTheFirstDot) {
  struct Case {
    const char* name;
    uint16_t number;
  };
  // Values keep only 16 bits: 65536 wraps to 0 and 70000 to 70000 - 65536 = 4464. Digits end at
  // the first other character, so 12abc gives 12, and a name that starts with none gives 0.
  const Case cases[] = {
      {"17.msg", 17},   {"17.MSG", 17},        {"0017.msg", 17}, {"65535.msg", 65535},
      {"65536.msg", 0}, {"70000.msg", 4464},   {"abc.msg", 0},   {"12abc.msg", 12},
      {"3.2.msg", 3},   {"lastread.msg", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageNumberOfName(c.name), c.number) << c.name;
}

class MessageNumbers : public ::testing::Test {
 protected:
  std::string Dir() const { return dir_.path() + "/"; }
  void Touch(const std::string& name) const { dir_.Write(name, "x"); }

  // Creates a message and returns its name ("" when none was made).
  std::string Create(CreateMessageResult expected = CreateMessageResult::kCreated) {
    NewStoredMessage m;
    EXPECT_EQ(CreateStoredMessage(host_, Dir(), &m), expected);
    // The file stays null when creation fails, and the check above does not stop the helper, so
    // this must come before Close.
    if (!m.file) return "";
    EXPECT_TRUE(m.file->Close().ok());
    EXPECT_EQ(m.path, Dir() + StoredMessageName(m.number));
    return StoredMessageName(m.number);
  }

  TempDir dir_;
  FaultHost host_;
};

TEST_F(MessageNumbers, OneMoreThanTheHighestOfEitherCase) {
  EXPECT_EQ(NextMessageNumber(host_, Dir()), 1u);
  EXPECT_EQ(Create(), "1.msg");
  Touch("2.msg");
  Touch("17.MSG");     // upper case counts
  Touch("lastread.msg");  // letters count 0
  Touch("99.txt");     // not a message
  Touch("120.msg.bak");
  // 17 + 1: had 99.txt or 120.msg.bak counted, this would be 100 or 121.
  EXPECT_EQ(NextMessageNumber(host_, Dir()), 18u);
  EXPECT_EQ(Create(), "18.msg");
  EXPECT_EQ(dir_.Read("17.MSG"), "x");
}

TEST_F(MessageNumbers, MissingDirectoryMakesNothing) {
  NewStoredMessage m;
  EXPECT_EQ(NextMessageNumber(host_, Dir() + "nowhere/"), 1u);
  EXPECT_EQ(CreateStoredMessage(host_, Dir() + "nowhere/", &m),
            CreateMessageResult::kCannotCreate);
  EXPECT_EQ(m.file, nullptr);
}

TEST_F(MessageNumbers, NeverReplacesAFileInTheWay) {
  Touch("17.msg");
  dir_.MakeDir("18.msg");  // not a file, but the name is taken
  EXPECT_EQ(Create(), "19.msg");
  EXPECT_EQ(dir_.Read("17.msg"), "x");
}

TEST_F(MessageNumbers, PastTheLastNumberTheFirstGapIsUsed) {
  Touch("1.msg");
  Touch("2.msg");
  Touch("65535.msg");
  // The result is wider than a message number, so 65535 + 1 stays 65536 and does not wrap to 0.
  // Create then settles for 3, the lowest number without a file.
  EXPECT_EQ(NextMessageNumber(host_, Dir()), 65536u);
  EXPECT_EQ(Create(), "3.msg");
  EXPECT_EQ(dir_.Read("65535.msg"), "x");
}

TEST_F(MessageNumbers, NoFreeNumberMakesNothing) {
  // Every name is taken: each exclusive create finds its file there.
  host_.FailOpen(".msg", kDosFileExists, OpenMode::kCreateNew);
  // The directory is empty, so the injected error alone makes the numbers look taken; a missing
  // directory gives kCannotCreate instead.
  EXPECT_EQ(Create(CreateMessageResult::kNoFreeNumber), "");
  EXPECT_EQ(NoFreeNumberLine("/var/spool/ftn/netmail/"),
            "! No free message number left in /var/spool/ftn/netmail/");
}

}  // namespace
}  // namespace js
