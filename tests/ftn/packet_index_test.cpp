// The message index follows each message's structure: head fields or
// names holding 02 00 never split a message, and a packet whose structure
// breaks off is recognised as damaged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ftn/message_index.h"
#include "ftn/packet_bytes.h"
#include "platform/host.h"
#include "testing/packet_builder.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

using testing::MakePacket;
using testing::PackedMessageBytes;
using testing::PacketHeaderBytes;
using testing::PktMessage;

MessageIndex IndexOf(const std::string& bytes, size_t max_messages = kMaxPacketMessages) {
  PacketBytes source;
  source.OpenMemory(bytes);
  MessageIndex index;
  EXPECT_TRUE(BuildMessageIndex(source, &index, max_messages).ok());
  return index;
}

// Offsets of the messages of a packet made by MakePacket.
std::vector<int64_t> StartsOf(const std::vector<PktMessage>& messages) {
  std::vector<int64_t> starts;
  int64_t at = 58;
  for (const auto& m : messages) {
    starts.push_back(at);
    at += static_cast<int64_t>(PackedMessageBytes(m).size());
  }
  return starts;
}

std::vector<PktMessage> TrapMessages() {
  std::vector<PktMessage> ms(6);
  ms[0].orig_node = 2;          // 02 00 right after the type word
  ms[0].dest_net = 2;
  ms[1].attribute = 2;          // private flag
  ms[1].cost = 2;
  ms[2].orig_node = 0x0200;     // high byte 2, next field's low byte 0
  ms[2].dest_node = 0x0100;
  ms[3].from = "Bad\x02";       // 0x02 ends the name: 02 00 in the strings
  ms[3].to = std::string("\x02", 1);
  ms[4].subject = "Re\x02";
  ms[4].text = "STX \x02\r";
  ms[5].date = std::string("05 Mar 97\x02", 10);  // 02 00 inside the date field
  return ms;
}

TEST(PacketIndex, MessagesAreFoundByStructureNotByBytePairs) {
  const auto messages = TrapMessages();
  const std::string pkt = MakePacket(messages);
  const MessageIndex index = IndexOf(pkt);
  ASSERT_EQ(index.outcome, IndexOutcome::kOk);
  const auto starts = StartsOf(messages);
  ASSERT_EQ(index.count(), messages.size());
  for (size_t i = 0; i < starts.size(); ++i) {
    EXPECT_EQ(index.rows[i].offset, starts[i]) << "message " << i + 1;
    const int64_t end = i + 1 < starts.size() ? starts[i + 1] : int64_t(pkt.size()) - 2;
    EXPECT_EQ(index.rows[i].end, end) << "message " << i + 1;
  }
  EXPECT_EQ(index.terminator_offset, int64_t(pkt.size()) - 2);
  EXPECT_EQ(index.tail_offset, int64_t(pkt.size()));
}

struct ShapeCase {
  const char* name;
  std::string bytes;
  IndexOutcome outcome;
  size_t rows;
};

std::vector<ShapeCase> ShapeCases() {
  PktMessage a, b;
  b.from = "Second";
  const std::string two = MakePacket({a, b});
  const std::string header = PacketHeaderBytes();
  std::string flipped_type = two;
  flipped_type[58 + PackedMessageBytes(a).size()] = '\x03';
  std::string lost_zero = two;  // the first text's zero byte becomes text
  lost_zero[58 + PackedMessageBytes(a).size() - 1] = 'x';
  return {
      {"complete", two, IndexOutcome::kOk, 2},
      {"terminator missing", MakePacket({a, b}, false), IndexOutcome::kOk, 2},
      {"half a terminator", MakePacket({a, b}, false) + std::string(1, '\0'),
       IndexOutcome::kOk, 2},
      {"bytes after the terminator", two + "PADDING", IndexOutcome::kOk, 2},
      {"cut inside the text", two.substr(0, two.size() - 5), IndexOutcome::kDamaged, 1},
      {"cut inside a head", header + PackedMessageBytes(a) + PackedMessageBytes(b).substr(0, 20),
       IndexOutcome::kDamaged, 1},
      {"cut after the type word", header + "\x02" + std::string(1, '\0'),
       IndexOutcome::kDamaged, 0},
      {"second type word flipped", flipped_type, IndexOutcome::kDamaged, 1},
      {"text zero flipped", lost_zero, IndexOutcome::kDamaged, 1},
      {"junk after a message", MakePacket({a}, false) + "JUNK", IndexOutcome::kDamaged, 1},
      {"junk with a 02 00 pair", header + "ab" + std::string("\x02\0xyz", 5),
       IndexOutcome::kDamaged, 0},
      {"junk without a 02 00 pair", header + "junk junk", IndexOutcome::kNoMessages, 0},
      {"header only", header, IndexOutcome::kNoMessages, 0},
      {"header and terminator", MakePacket({}), IndexOutcome::kNoMessages, 0},
      {"short header", header.substr(0, 30), IndexOutcome::kNoMessages, 0},
      {"empty file", "", IndexOutcome::kNoMessages, 0},
  };
}

TEST(PacketIndex, PacketShapes) {
  for (const ShapeCase& c : ShapeCases()) {
    const MessageIndex index = IndexOf(c.bytes);
    EXPECT_EQ(index.outcome, c.outcome) << c.name;
    EXPECT_EQ(index.count(), c.rows) << c.name;
  }
}

// Thousands of messages are indexed like a few; only the bound that keeps
// a hostile packet from eating memory stops the index (tried here with a
// small bound: the real one takes a packet of tens of megabytes).
TEST(PacketIndex, IndexesThousandsOfMessagesAndStopsOnlyAtItsBound) {
  PktMessage tiny;
  tiny.to = tiny.from = tiny.subject = tiny.text = "";
  const MessageIndex big = IndexOf(MakePacket(std::vector<PktMessage>(3000, tiny)));
  EXPECT_EQ(big.outcome, IndexOutcome::kOk);
  EXPECT_EQ(big.count(), 3000u);
  for (size_t n : {2499u, 2500u, 3000u}) {
    const MessageIndex index = IndexOf(MakePacket(std::vector<PktMessage>(n, tiny)), 2500);
    EXPECT_EQ(index.count(), std::min<size_t>(n, 2500)) << n;
    EXPECT_EQ(index.outcome, n < 2500 ? IndexOutcome::kOk : IndexOutcome::kTooMany) << n;
  }
}

// A packet larger than the read window is indexed through the window,
// with the same result as in memory, messages larger than the window
// included.
TEST(PacketIndex, WindowedReadingMatchesWholeReading) {
  auto messages = TrapMessages();
  PktMessage big;
  big.text = std::string(70000, 'x') + "\r";
  messages.insert(messages.begin() + 2, big);
  const std::string pkt = MakePacket(messages) + "TAIL";
  testing::TempDir dir;
  dir.Write("big.pkt", pkt);

  const MessageIndex whole = IndexOf(pkt);
  for (size_t window : {size_t(7), size_t(64), size_t(4096)}) {
    PacketBytes source;
    ASSERT_TRUE(source.Open(RealHost(), dir.Path("big.pkt"), window).ok());
    MessageIndex index;
    ASSERT_TRUE(BuildMessageIndex(source, &index).ok());
    ASSERT_EQ(index.outcome, IndexOutcome::kOk) << window;
    ASSERT_EQ(index.count(), whole.count()) << window;
    for (size_t i = 0; i < whole.count(); ++i) {
      EXPECT_EQ(index.rows[i].offset, whole.rows[i].offset);
      EXPECT_EQ(index.rows[i].text_offset, whole.rows[i].text_offset);
      EXPECT_EQ(index.rows[i].end, whole.rows[i].end);
    }
    EXPECT_EQ(index.tail_offset, int64_t(pkt.size()) - 4);
  }
}

}  // namespace
}  // namespace js
