// Reading one indexed message: head fields, trimmed and cut names, and
// the text with the zero bytes the rules and the returned netmail see.
#include <gtest/gtest.h>

#include <string>

#include "ftn/message_index.h"
#include "ftn/message_reader.h"
#include "ftn/packet_bytes.h"
#include "testing/packet_builder.h"

namespace js {
namespace {

using testing::MakePacket;
using testing::PktMessage;

struct Loaded {
  PacketBytes bytes;
  MessageIndex index;
};

void Load(Loaded* l, const std::string& pkt) {
  l->bytes.OpenMemory(pkt);
  ASSERT_TRUE(BuildMessageIndex(l->bytes, &l->index).ok());
  ASSERT_EQ(l->index.outcome, IndexOutcome::kOk);
}

TEST(PacketReader, HeadNamesAndText) {
  PktMessage a;
  a.orig_node = 12;
  a.orig_net = 345;
  a.attribute = 2;
  a.to = "   Padded Name   ";
  a.from = std::string(40, 'F');
  a.subject = std::string(80, 'S');
  a.text = "AREA:TEST\r\x01MSGID: 2:236/100 1\rBody\r";
  PktMessage b;
  b.from = std::string(100, ' ') + std::string(100, 'X');  // only 128 collected
  b.date = "05 Mar 97  14:05:09";
  b.text = "Last\r";
  Loaded l;
  Load(&l, MakePacket({a, b}));

  PackedMessage m;
  ASSERT_TRUE(ReadPackedMessage(l.bytes, l.index, 1, &m).ok());
  EXPECT_EQ(m.header.type, 2);
  EXPECT_EQ(m.header.orig_node, 12);
  EXPECT_EQ(m.header.orig_net, 345);
  EXPECT_EQ(m.header.attribute, 2);
  EXPECT_EQ(m.to_name, "Padded Name");
  EXPECT_EQ(m.from_name, std::string(35, 'F'));
  EXPECT_EQ(m.subject, std::string(71, 'S'));
  // A message followed by another: its text and its own zero byte.
  EXPECT_EQ(m.text, a.text + std::string(1, '\0'));

  ASSERT_TRUE(ReadPackedMessage(l.bytes, l.index, 2, &m).ok());
  EXPECT_EQ(m.from_name, std::string(28, 'X'));
  // The last message: its zero byte and the two of the terminator.
  EXPECT_EQ(m.text, std::string("Last\r\0\0\0", 8));
  EXPECT_EQ(m.DateFieldText(), "05 Mar 97  14:05:09");
}

TEST(PacketReader, DateFieldTextStopsAtTheFirstZero) {
  PackedMessage m;
  const std::string field("05 Mar 97\0garbage!!!", 20);
  std::copy(field.begin(), field.end(), m.header.date_time.begin());
  EXPECT_EQ(m.DateFieldText(), "05 Mar 97");
  std::fill(m.header.date_time.begin(), m.header.date_time.end(), 'x');
  EXPECT_EQ(m.DateFieldText(), std::string(20, 'x'));
}

TEST(PacketReader, LongTextIsCutForTheRulesOnly) {
  PktMessage big;
  big.text = std::string(70000, 'y');
  PktMessage after;
  Loaded l;
  Load(&l, MakePacket({big, after, big}));
  PackedMessage m;
  ASSERT_TRUE(ReadPackedMessage(l.bytes, l.index, 1, &m).ok());
  EXPECT_EQ(m.text.size(), kMessageTextLimit);
  EXPECT_EQ(m.text, std::string(kMessageTextLimit, 'y'));
  ASSERT_TRUE(ReadPackedMessage(l.bytes, l.index, 2, &m).ok());
  EXPECT_EQ(m.text, after.text + std::string(1, '\0'));
  ASSERT_TRUE(ReadPackedMessage(l.bytes, l.index, 3, &m).ok());
  EXPECT_EQ(m.text.size(), kMessageTextLimit);
}

}  // namespace
}  // namespace js
