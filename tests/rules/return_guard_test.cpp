// Which removed netmails may be returned, and how many.
#include <gtest/gtest.h>

#include <string>

#include "ftn/ftn_address.h"
#include "rules/return_guard.h"

namespace js {
namespace {

// Two addresses, so that the own-address check is tried on an entry behind the first as well.
const FtnAddress kOwn{2, 5020, 100, 0}, kAka{21, 1, 100, 0};

// The defaults give a netmail that may be returned, so a row only has to state the field it tests.
PackedMessage Netmail(std::string from = "Spam King", std::string subject = "Buy now",
                      std::string text = "Hi\r") {
  PackedMessage m;
  m.from_name = std::move(from);
  m.to_name = "Sysop";
  m.subject = std::move(subject);
  m.text = std::move(text) + '\0';
  return m;
}

// Check takes the origin as an argument, so the message text needs no INTL kludge to go with it.
MessageAddress From(FtnAddress address) {
  return {address, "INTL"};
}

// The first row is the control that passes. Robot names and the return subject match in any case,
// and blanks at the subject's end do not hide it. The tear line counts at the start of a line but
// not in the middle of one.
TEST(ReturnGuard, RefusesEveryDoubtfulReturn) {
  const MessageAddress stranger = From({1, 234, 5, 0});
  struct Case {
    PackedMessage message;
    MessageAddress origin;
    ReturnRefusal refusal;
  } cases[] = {
      {Netmail(), stranger, ReturnRefusal::kNone},
      {Netmail("AreaFix"), stranger, ReturnRefusal::kRobotName},
      {Netmail("ping"), stranger, ReturnRefusal::kRobotName},
      {Netmail("Mailer-Daemon"), stranger, ReturnRefusal::kRobotName},
      {Netmail("Our Filter"), stranger, ReturnRefusal::kRobotName},  // a name the caller adds
      {Netmail(), MessageAddress{std::nullopt, "no INTL kludge, packet names no zone"},
       ReturnRefusal::kNoOrigin},
      {Netmail(), From(kOwn), ReturnRefusal::kOwnAddress},
      {Netmail(), From(kAka), ReturnRefusal::kOwnAddress},
      {Netmail(), From({2, 5020, 100, 1}), ReturnRefusal::kNone},  // our point is another system
      {Netmail("Somebody", "Returning unwanted netmail"), stranger, ReturnRefusal::kWasReturn},
      {Netmail("Somebody", "RETURNING UNWANTED NETMAIL  "), stranger, ReturnRefusal::kWasReturn},
      {Netmail("Somebody", "Re: hi", "\x01MSGID: 1:2/3 4\rquoted\r\r--- Junksift 1.5\r"), stranger,
       ReturnRefusal::kWasReturn},
      {Netmail("Somebody", "Re: hi", "text about --- Junksift\r"), stranger, ReturnRefusal::kNone},
  };
  for (const Case& c : cases) {
    // A new guard for each row, so that a return granted in one row does not count toward the
    // limit in the next.
    ReturnGuard guard({kOwn, kAka}, kDefaultReturnLimit, {"our filter"});
    EXPECT_EQ(guard.Check(c.message, c.origin), c.refusal)
        << c.message.from_name << " / " << c.message.subject << " / " << c.origin.how;
  }
}

// The count is kept per node and ignores the point. Points run from 0 to 6, yet i = 0, 1 and 2 use
// up the limit of three, and the other 47 netmails are refused.
TEST(ReturnGuard, LimitHoldsAgainstFiftyForgedNetmails) {
  ReturnGuard guard({kOwn}, kDefaultReturnLimit);
  int returned = 0;
  for (int i = 0; i < 50; ++i) {
    // The same node, under changing point numbers and sender names.
    const FtnAddress forged{2, 5020, 1234, static_cast<uint16_t>(i % 7)};
    // Check also counts: an answer of kNone uses up one of the node's returns, so asking twice
    // about one message would cost two.
    const ReturnRefusal refusal = guard.Check(Netmail("Victim " + std::to_string(i)), From(forged));
    if (refusal == ReturnRefusal::kNone) ++returned;
    else EXPECT_EQ(refusal, ReturnRefusal::kLimitReached);
  }
  EXPECT_EQ(returned, 3);
  // Asked with point 0, the counter answers for the whole node. It holds 3 and not 50, because
  // refused netmails are not added.
  EXPECT_EQ(guard.counter().Count({2, 5020, 1234, 0}), 3);
  // Another node still gets its returns; refusals for other reasons count nothing.
  EXPECT_EQ(guard.Check(Netmail("AreaFix"), From({2, 5020, 1235, 0})), ReturnRefusal::kRobotName);
  EXPECT_EQ(guard.counter().Count({2, 5020, 1235, 0}), 0);
  EXPECT_EQ(guard.Check(Netmail(), From({2, 5020, 1235, 0})), ReturnRefusal::kNone);
}

// With a limit of 1, the first Take uses up node 2:1/1, so its point 5 is refused, while node
// 2:1/2 has a count of its own. A limit of 0 refuses even the first Take.
TEST(ReturnCounter, CountsPerNodeUpToItsLimit) {
  ReturnCounter counter(1);
  EXPECT_TRUE(counter.Take({2, 1, 1, 0}));
  EXPECT_FALSE(counter.Take({2, 1, 1, 5}));
  EXPECT_TRUE(counter.Take({2, 1, 2, 0}));
  ReturnCounter none(0);
  EXPECT_FALSE(none.Take({2, 1, 1, 0}));
}

}  // namespace
}  // namespace js
