/*
 * Walks a packet from the byte after its header, message by message, and records where each one
 * starts, where its text starts and where it ends. Every step begins at the end of the message
 * before it, so one unreadable spot stops the walk. What stopped it decides the outcome: an end
 * marker, the message limit or a break. A second pass over the raw bytes runs just when the walk
 * broke off before its first complete message.
 */
#include "ftn/message_index.h"

#include <cstring>

#include "ftn/packet_bytes.h"
#include "ftn/packet_header.h"

namespace js {

namespace {

// True when the byte pair 02 00 occurs anywhere in [from, end of packet).
Status ContainsTypeWord(PacketBytes& bytes, int64_t from, bool* found) {
  *found = false;
  // Any value but 02 works here: the first byte scanned must not pass for the second half of a
  // pair.
  uint8_t previous = 0xFF;
  int64_t pos = from;
  while (pos < bytes.size()) {
    const uint8_t* data = nullptr;
    size_t got = 0;
    Status status = bytes.View(pos, bytes.window(), &data, &got);
    if (!status.ok()) return status;
    if (got == 0) break;
    if (previous == 0x02 && data[0] == 0x00) {
      *found = true;
      return Status::Ok();
    }
    for (size_t i = 0; i + 1 < got; ++i) {
      if (data[i] == 0x02 && data[i + 1] == 0x00) {
        *found = true;
        return Status::Ok();
      }
    }
    // Carries the last byte over, so that a pair split between two windows, 02 ending one and 00
    // opening the next, is still found.
    previous = data[got - 1];
    pos += static_cast<int64_t>(got);
  }
  return Status::Ok();
}

}  // namespace

bool MessageIndex::AnyRemoval() const {
  for (const IndexRow& row : rows) {
    if (row.removal) return true;
  }
  return false;
}

Status BuildMessageIndex(PacketBytes& bytes, MessageIndex* index, size_t max_messages) {
  index->rows.clear();
  index->outcome = IndexOutcome::kNoMessages;
  const int64_t size = bytes.size();
  index->packet_size = size;
  index->terminator_offset = size;
  index->tail_offset = size;
  index->damage_offset = -1;
  if (size < static_cast<int64_t>(kPacketHeaderSize)) return Status::Ok();

  int64_t pos = static_cast<int64_t>(kPacketHeaderSize);
  for (;;) {
    // Tested before the next word is read, so a packet holding exactly max_messages messages ends
    // as kTooMany too.
    if (index->rows.size() == max_messages) {
      index->outcome = IndexOutcome::kTooMany;
      return Status::Ok();
    }
    uint8_t word[2];
    size_t got = 0;
    Status status = bytes.Read(pos, 2, word, &got);
    if (!status.ok()) return status;

    // The end: nothing left, a lone zero byte, or the terminator.
    if (got == 0 || (got == 1 && word[0] == 0x00) ||
        (got == 2 && word[0] == 0x00 && word[1] == 0x00)) {
      index->terminator_offset = pos;
      // The gap between the two offsets tells RewritePlan what was there: 2 for a full terminator,
      // 1 for a lone zero byte, 0 for none.
      index->tail_offset = got == 2 ? pos + 2 : size;
      break;
    }
    if (got < 2 || word[0] != 0x02 || word[1] != 0x00) {
      index->damage_offset = pos;
      break;
    }

    IndexRow row;
    row.offset = pos;
    int64_t next = pos + static_cast<int64_t>(kPackedHeadSize);
    // With four empty strings a message at 58 has its head up to 92, its text at 95 and its end at
    // 96.
    bool complete = next <= size;
    // Recipient, sender, subject, then the text.
    for (int field = 0; complete && field < 4; ++field) {
      if (field == 3) row.text_offset = next;
      int64_t zero = -1;
      status = bytes.FindZero(next, &zero);
      if (!status.ok()) return status;
      if (zero < 0) complete = false;
      else next = zero + 1;
    }
    if (!complete) {
      index->damage_offset = pos;
      break;
    }
    row.end = next;
    index->rows.push_back(row);
    pos = next;
  }

  if (index->damage_offset < 0) {
    index->outcome = index->rows.empty() ? IndexOutcome::kNoMessages : IndexOutcome::kOk;
    return Status::Ok();
  }
  // A packet with no recognisable message start at all holds no messages;
  // anything else that breaks off is damaged.
  bool any_type_word = !index->rows.empty();
  if (!any_type_word) {
    Status status =
        ContainsTypeWord(bytes, static_cast<int64_t>(kPacketHeaderSize), &any_type_word);
    if (!status.ok()) return status;
  }
  index->outcome = any_type_word ? IndexOutcome::kDamaged : IndexOutcome::kNoMessages;
  if (!any_type_word) index->rows.clear();
  return Status::Ok();
}

}  // namespace js
