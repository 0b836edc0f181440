// The message index of one packet, built by following the packet's
// structure: each packed message is its type word 02 00, a 32-byte head
// (12 bytes of addresses, attribute and cost, the 20-byte date field) and
// four zero-terminated strings (recipient, sender, subject, text); the next
// word is either the next message's type word or the terminator 00 00.
// Byte pairs 02 00 inside a head or a string never start a message.
//
// A packet whose structure cannot be followed to its end is damaged: its
// messages up to the break are indexed, and the bytes from the break on
// belong to no message.  Tolerated, as tossers tolerate them: a packet that
// ends right after a message (terminator missing, or only one of its two
// zero bytes present), and bytes after the terminator (kept as they are).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/status.h"

namespace js {

class PacketBytes;

// A packet of more messages is passed on unfiltered: far beyond real mail
// (its index alone would take tens of megabytes), the bound only keeps a
// hostile packet of empty messages from eating the machine's memory.
constexpr size_t kMaxPacketMessages = 1000000;
constexpr size_t kPackedHeadSize = 34;  // type word to the end of the date field

// One packed message.  Offsets are 0-based file offsets.  The message's
// range is [offset, end): type word, head, strings and the text's own zero
// byte; it never includes the packet terminator.
struct IndexRow {
  int64_t offset = 0;       // its type word 02 00
  int64_t text_offset = 0;  // first byte after the subject's zero byte
  int64_t end = 0;          // one past the text's zero byte
  bool removal = false;     // set when the message is to leave the packet
};

enum class IndexOutcome {
  kOk,          // every message found, the packet can be filtered
  kNoMessages,  // no message (short header, header only, terminator only,
                // or no byte pair 02 00 anywhere after the header)
  kTooMany,     // kMaxPacketMessages messages reached: not filtered
  kDamaged,     // the structure breaks off at damage_offset; the rows hold
                // the well-formed messages before it
};

struct MessageIndex {
  std::vector<IndexRow> rows;  // message k (1-based) is rows[k - 1]
  IndexOutcome outcome = IndexOutcome::kNoMessages;
  int64_t packet_size = 0;
  // Where the packet terminator stands (== packet_size when it is missing)
  // and where the bytes after it begin (== packet_size when there are none).
  int64_t terminator_offset = 0;
  int64_t tail_offset = 0;
  int64_t damage_offset = -1;  // kDamaged: where the structure broke off

  size_t count() const { return rows.size(); }
  bool AnyRemoval() const;
};

// Builds the index of the packet held by bytes.  A failed read is returned
// (the index is then incomplete and must not be used).
Status BuildMessageIndex(PacketBytes& bytes, MessageIndex* index,
                         size_t max_messages = kMaxPacketMessages);

}  // namespace js
