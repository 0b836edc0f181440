// Reading one indexed message: head fields, trimmed and cut names, and
// the text with the zero bytes the rules and the returned netmail see.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ftn/message_index.h"
#include "ftn/message_reader.h"
#include "ftn/packet_bytes.h"
#include "platform/host.h"
#include "testing/packet_builder.h"
#include "testing/temp_dir.h"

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
  // The last message: its own zero byte and one more, where the terminator
  // stands (what a returned netmail quotes as two blanks).
  EXPECT_EQ(m.text, std::string("Last\r\0\0", 7));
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

// Every message read through a file window equals the same message read
// from memory.
void ExpectSameAsInMemory(const std::string& pkt, const std::string& path, size_t window) {
  Loaded whole;
  Load(&whole, pkt);
  PacketBytes file;
  ASSERT_TRUE(file.Open(RealHost(), path, window).ok()) << window;
  MessageIndex index;
  ASSERT_TRUE(BuildMessageIndex(file, &index).ok()) << window;
  ASSERT_EQ(index.count(), whole.index.count()) << window;
  for (size_t k = 1; k <= index.count(); ++k) {
    PackedMessage expected, got;
    ASSERT_TRUE(ReadPackedMessage(whole.bytes, whole.index, k, &expected).ok());
    ASSERT_TRUE(ReadPackedMessage(file, index, k, &got).ok()) << window << " message " << k;
    EXPECT_EQ(got.header.orig_node, expected.header.orig_node) << window << " message " << k;
    EXPECT_EQ(got.header.cost, expected.header.cost) << window << " message " << k;
    EXPECT_EQ(got.header.date_time, expected.header.date_time) << window << " message " << k;
    EXPECT_EQ(got.to_name, expected.to_name) << window << " message " << k;
    EXPECT_EQ(got.from_name, expected.from_name) << window << " message " << k;
    EXPECT_EQ(got.subject, expected.subject) << window << " message " << k;
    EXPECT_TRUE(got.text == expected.text) << window << " message " << k;
  }
}

TEST(PacketReader, WholeFieldsThroughAnyWindow) {
  PktMessage named;
  named.to = std::string(20, ' ') + std::string(100, 'T');
  named.from = std::string(34, 'F') + "Z";
  named.subject = std::string(71, 'S');
  named.cost = 0x0202;
  PktMessage big;
  big.text = std::string(70000, 'b');
  PktMessage last;
  last.from = "Last One";
  const std::string pkt = MakePacket({named, big, named, last});
  testing::TempDir dir;
  dir.Write("w.pkt", pkt);
  for (size_t window : {1u, 2u, 7u, 33u, 34u, 35u, 100u, 127u, 128u, 129u, 4096u}) {
    ExpectSameAsInMemory(pkt, dir.Path("w.pkt"), window);
  }
}

// The real case: with the shipped window, a packet larger than it holds a
// message whose head, names, subject or text straddle the window's edge.
TEST(PacketReader, MessageStraddlingTheWindowOfALargePacket) {
  PktMessage straddling;
  straddling.to = "Recipient Name";
  straddling.from = "Sender Name Here";
  straddling.subject = "A subject long enough to straddle";
  straddling.text = "AREA:BIG\rText across the edge\r";
  // Reading message 1 fills the window from its start (offset 58), so the
  // window ends there; the places count back from it to the straddling
  // message's start: the edge falls inside its head, recipient, sender,
  // subject and text.
  const int64_t edge = static_cast<int64_t>(PacketBytes::kWholePacketLimit) + 58;
  const int64_t places[] = {20, 40, 55, 80, 110};
  testing::TempDir dir;
  for (int64_t place : places) {
    PktMessage filler, after;
    const int64_t filler_size = edge - place - 58;
    filler.text.assign(static_cast<size_t>(filler_size) -
                           testing::PackedMessageBytes(PktMessage{}).size() +
                           PktMessage{}.text.size(),
                       'f');
    after.text = std::string(100000, 'a');
    const std::string pkt = MakePacket({filler, straddling, after});
    ASSERT_EQ(pkt.find(testing::PackedMessageBytes(straddling)), size_t(edge - place)) << place;
    dir.Write("big.pkt", pkt);
    ExpectSameAsInMemory(pkt, dir.Path("big.pkt"), PacketBytes::kWholePacketLimit);
    PacketBytes file;
    ASSERT_TRUE(file.Open(RealHost(), dir.Path("big.pkt")).ok());
    MessageIndex index;
    ASSERT_TRUE(BuildMessageIndex(file, &index).ok());
    PackedMessage m;
    ASSERT_TRUE(ReadPackedMessage(file, index, 2, &m).ok());
    EXPECT_EQ(m.to_name, straddling.to) << place;
    EXPECT_EQ(m.from_name, straddling.from) << place;
    EXPECT_EQ(m.subject, straddling.subject) << place;
    EXPECT_EQ(m.text, straddling.text + std::string(1, '\0')) << place;
  }
}

}  // namespace
}  // namespace js
