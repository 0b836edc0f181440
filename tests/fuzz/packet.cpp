// The packet path on hostile bytes: index, message reader, rule test and
// the rewrite in memory.
//
// Input: byte 0 picks the read window (1 to 256 bytes), byte 1 turns the
// rules' decision round for some messages (bit k % 8 for message k: a hit
// stays, a miss leaves), the rest is the packet file.
//
// Checked: the index and every message read through the small window equal
// those read whole; the index rows tile the packet from the header on; the
// rule test (plain, and in the character set each message names) and the
// kludge walk stay inside the text; and the rewrite
// loses and invents nothing: kept + removed = original, byte for byte
// (only a missing or half terminator is made whole), every spam packet is
// the header, its message and a terminator, and the rewritten packet
// indexes as the kept messages followed by what followed the last one.
#include <cstdint>
#include <string>
#include <string_view>

#include "config/config.h"
#include "fuzz/fuzz_check.h"
#include "ftn/message_index.h"
#include "ftn/message_reader.h"
#include "ftn/packet_bytes.h"
#include "ftn/packet_header.h"
#include "ftn/packet_plan.h"
#include "rules/kill_rules.h"
#include "rules/kill_text_matcher.h"
#include "rules/rules.h"

namespace js {
namespace {

struct Rules {
  Configuration config;
  KillTextMatcher matcher;
  // The same rules with character sets: each message is read in the set
  // its CHRS or CODEPAGE kludge names.
  Configuration charset_config;
  KillRules charset_rules;
  Rules() {
    config.kill_from = {{kScopeBoth, "SPAMMER"}, {kScopeNetmail, ""}};
    config.kill_to = {{kScopeEchomail, "ALL"}};
    config.kill_subject = {{kScopeBoth, "BUY NOW"}};
    config.area_kill = {{"TEST", "JOHN DOE"}, {":TEST", ""}};
    config.kill_kludge = {{kScopeBoth, "PID: X"}, {kScopeNetmail, "MSGID: 2:236/100 1"}};
    config.kill_text = {{kScopeBoth, "VIAGRA"}, {kScopeEchomail, "\x8E" "BER"},
                        {kScopeNetmail, "CHEAP"}, {kScopeBoth, "\x01" "PID"},
                        {kScopeBoth, "AREA:"}};
    matcher.Build(config.kill_text);
    charset_config = config;
    charset_config.charset = Charset::kCp866;
    charset_config.config_charset = Charset::kCp437;
    charset_rules.Build(charset_config);
  }
};

std::string Bytes(PacketBytes& bytes, const PacketPlan& plan) {
  StringSink sink;
  FUZZ_CHECK(WritePlan(bytes, plan, sink).ok(), "plan written");
  FUZZ_CHECK(static_cast<int64_t>(sink.bytes.size()) == PlanSize(plan), "plan size");
  return sink.bytes;
}

void CheckSameIndex(const MessageIndex& a, const MessageIndex& b) {
  FUZZ_CHECK(a.outcome == b.outcome, "outcome through the window");
  FUZZ_CHECK(a.count() == b.count(), "rows through the window");
  for (size_t i = 0; i < a.count(); ++i) {
    FUZZ_CHECK(a.rows[i].offset == b.rows[i].offset, "row offset through the window");
    FUZZ_CHECK(a.rows[i].text_offset == b.rows[i].text_offset, "text offset through the window");
    FUZZ_CHECK(a.rows[i].end == b.rows[i].end, "row end through the window");
  }
  FUZZ_CHECK(a.terminator_offset == b.terminator_offset, "terminator through the window");
  FUZZ_CHECK(a.tail_offset == b.tail_offset, "tail through the window");
  FUZZ_CHECK(a.damage_offset == b.damage_offset, "break through the window");
}

// Rows follow each other from the header on; the ends are where they
// must be for each outcome.
void CheckShape(const MessageIndex& index, std::string_view packet) {
  const int64_t size = static_cast<int64_t>(packet.size());
  int64_t at = static_cast<int64_t>(kPacketHeaderSize);
  for (const IndexRow& row : index.rows) {
    FUZZ_CHECK(row.offset == at, "rows tile the packet");
    FUZZ_CHECK(packet.substr(static_cast<size_t>(row.offset), 2) == std::string_view("\x02\0", 2),
               "a row starts with the type word");
    FUZZ_CHECK(row.offset + static_cast<int64_t>(kPackedHeadSize) < row.text_offset &&
                   row.text_offset < row.end && row.end <= size,
               "row fields in order");
    FUZZ_CHECK(packet[static_cast<size_t>(row.end - 1)] == '\0', "a text ends with its zero");
    at = row.end;
  }
  switch (index.outcome) {
    case IndexOutcome::kOk:
      FUZZ_CHECK(!index.rows.empty() && index.terminator_offset == at, "terminator after rows");
      FUZZ_CHECK(index.tail_offset >= at && index.tail_offset <= size, "tail inside");
      FUZZ_CHECK(packet.substr(static_cast<size_t>(at),
                               static_cast<size_t>(index.tail_offset - at))
                         .find_first_not_of('\0') == std::string_view::npos,
                 "terminator is zero bytes");
      break;
    case IndexOutcome::kDamaged:
      FUZZ_CHECK(index.damage_offset == at && at < size, "break after rows");
      break;
    case IndexOutcome::kNoMessages:
      FUZZ_CHECK(index.rows.empty(), "no rows");
      break;
    case IndexOutcome::kTooMany:
      FUZZ_CHECK(index.count() == kMaxPacketMessages, "full index");
      break;
  }
}

// Returns whether any rule hit the message.
bool CheckMessage(const Rules& rules, const PackedMessage& m) {
  FUZZ_CHECK(m.to_name.size() <= 35 && m.from_name.size() <= 35 && m.subject.size() <= 71,
             "name limits");
  FUZZ_CHECK(m.text.size() <= kMessageTextLimit, "text limit");
  const MatchResult match = TestMessage(rules.config, rules.matcher, m);
  FUZZ_CHECK(match.area_name.size() <= kAreaNameMax, "area name limit");
  FUZZ_CHECK(match.matched_kludge.size() <= 128, "kludge line limit");
  FUZZ_CHECK(match.text == !match.matched_text.empty(), "a KILLTEXT hit names its rule");
  const MatchResult in_set = rules.charset_rules.Test(m);
  FUZZ_CHECK(in_set.text == !in_set.matched_text.empty(), "a KILLTEXT hit names its rule");
  size_t position = 0;
  AreaLabel(m, &position);
  FUZZ_CHECK(position <= m.text.size(), "area line inside the text");
  std::string line;
  for (int guard = 0; NextKludgeLine(m.text, &position, &line); ++guard) {
    FUZZ_CHECK(position <= m.text.size() && line.size() <= 128, "kludge walk inside the text");
    FUZZ_CHECK(guard <= static_cast<int>(m.text.size()), "kludge walk moves on");
  }
  (void)IsProtectedSender(m.from_name);
  return match.any();
}

}  // namespace
}  // namespace js

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace js;
  static const Rules rules;
  if (size < 2) return 0;
  const size_t window = size_t{1} + data[0];
  const uint8_t marks = data[1];
  const std::string_view packet(reinterpret_cast<const char*>(data + 2), size - 2);

  PacketBytes whole, windowed;
  whole.OpenMemory(packet);
  windowed.OpenMemory(packet, window);
  MessageIndex index, windowed_index;
  FUZZ_CHECK(BuildMessageIndex(whole, &index).ok(), "index");
  FUZZ_CHECK(BuildMessageIndex(windowed, &windowed_index).ok(), "index through the window");
  CheckSameIndex(index, windowed_index);
  CheckShape(index, packet);
  if (index.outcome != IndexOutcome::kOk && index.outcome != IndexOutcome::kDamaged) return 0;

  PackedMessage message, through_window;
  size_t kept = 0;
  for (size_t k = 1; k <= index.count(); ++k) {
    FUZZ_CHECK(ReadPackedMessage(whole, index, k, &message).ok(), "message read");
    FUZZ_CHECK(ReadPackedMessage(windowed, index, k, &through_window).ok(),
               "message read through the window");
    FUZZ_CHECK(message.to_name == through_window.to_name &&
                   message.from_name == through_window.from_name &&
                   message.subject == through_window.subject &&
                   message.text == through_window.text &&
                   message.header.date_time == through_window.header.date_time,
               "message through the window");
    const bool hit = CheckMessage(rules, message);
    index.rows[k - 1].removal = hit != (((marks >> (k % 8)) & 1) != 0);
    if (!index.rows[k - 1].removal) ++kept;
  }

  const PacketPlan plan = RewritePlan(index);
  const std::string rewritten = Bytes(whole, plan);
  FUZZ_CHECK(rewritten == Bytes(windowed, plan), "rewrite through the window");

  // Kept + removed = original: walk the rows, taking each kept message
  // from the rewritten packet and each removed one from its spam packet.
  const std::string header(packet.substr(0, kPacketHeaderSize));
  const std::string terminator(2, '\0');
  std::string rebuilt = rewritten.substr(0, kPacketHeaderSize);
  size_t cursor = kPacketHeaderSize;
  for (size_t k = 1; k <= index.count(); ++k) {
    const IndexRow& row = index.rows[k - 1];
    const size_t length = static_cast<size_t>(row.end - row.offset);
    if (row.removal) {
      const std::string spam = Bytes(whole, SpamPacketPlan(index, k));
      FUZZ_CHECK(spam.size() == kPacketHeaderSize + length + 2, "spam packet size");
      FUZZ_CHECK(spam.compare(0, kPacketHeaderSize, header) == 0, "spam packet header");
      FUZZ_CHECK(spam.compare(spam.size() - 2, 2, terminator) == 0, "spam packet terminator");
      rebuilt += spam.substr(kPacketHeaderSize, length);
    } else {
      FUZZ_CHECK(cursor + length <= rewritten.size(), "kept message in the rewrite");
      rebuilt += rewritten.substr(cursor, length);
      cursor += length;
    }
  }
  const std::string rest = rewritten.substr(cursor);
  if (index.outcome == IndexOutcome::kDamaged) {
    rebuilt += rest;
  } else {
    const int64_t rest_begin = index.rows.back().end;
    // The terminator as the packet had it (none, one or two zero bytes).
    FUZZ_CHECK(rest.compare(0, 2, terminator) == 0, "rewrite ends with a terminator");
    rebuilt += packet.substr(static_cast<size_t>(rest_begin),
                             static_cast<size_t>(index.tail_offset - rest_begin));
    rebuilt += rest.substr(2);
  }
  FUZZ_CHECK(rebuilt == packet, "kept + removed = original");

  // The rewritten packet holds the kept messages, then what followed.
  PacketBytes again;
  again.OpenMemory(rewritten);
  MessageIndex again_index;
  FUZZ_CHECK(BuildMessageIndex(again, &again_index).ok(), "rewrite indexed");
  FUZZ_CHECK(again_index.count() == kept, "rewrite holds the kept messages");
  FUZZ_CHECK(again_index.outcome == index.outcome ||
                 (kept == 0 && again_index.outcome == IndexOutcome::kNoMessages),
             "rewrite ends as the packet did");
  return 0;
}
