#include "ftn/message_reader.h"

#include <algorithm>
#include <cstring>

#include "ftn/packet_bytes.h"
#include "support/text_layout.h"
#include "support/words.h"

namespace js {

namespace {

constexpr size_t kCollectLimit = 128;

uint16_t LeWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Reads the zero-terminated string at *pos (its zero is known to exist),
// keeps at most its first 128 bytes, trims and cuts it; *pos moves past the
// zero byte.
Status ReadName(PacketBytes& bytes, int64_t* pos, size_t max, std::string* out) {
  int64_t zero = -1;
  Status status = bytes.FindZero(*pos, &zero);
  if (!status.ok()) return status;
  if (zero < 0) return Status::Error(kDosReadFault);
  const size_t length = std::min(static_cast<size_t>(zero - *pos), kCollectLimit);
  uint8_t collected[kCollectLimit];
  size_t got = 0;
  status = bytes.Read(*pos, length, collected, &got);
  if (!status.ok()) return status;
  if (got < length) return Status::Error(kDosReadFault);
  *out = Cut(TrimLeft(TrimRight(std::string_view(reinterpret_cast<const char*>(collected), got))),
             max);
  *pos = zero + 1;
  return Status::Ok();
}

}  // namespace

Status ReadPackedMessage(PacketBytes& bytes, const MessageIndex& index, size_t k,
                         PackedMessage* message) {
  const IndexRow& row = index.rows.at(k - 1);
  uint8_t head[kPackedHeadSize];
  size_t got = 0;
  Status status = bytes.Read(row.offset, kPackedHeadSize, head, &got);
  if (!status.ok()) return status;
  if (got < kPackedHeadSize) return Status::Error(kDosReadFault);

  PackedMessageHeader& h = message->header;
  h.type = LeWord(head);
  h.orig_node = LeWord(head + 2);
  h.dest_node = LeWord(head + 4);
  h.orig_net = LeWord(head + 6);
  h.dest_net = LeWord(head + 8);
  h.attribute = LeWord(head + 10);
  h.cost = LeWord(head + 12);
  std::memcpy(h.date_time.data(), head + 14, h.date_time.size());

  int64_t pos = row.offset + static_cast<int64_t>(kPackedHeadSize);
  status = ReadName(bytes, &pos, 35, &message->to_name);
  if (status.ok()) status = ReadName(bytes, &pos, 35, &message->from_name);
  if (status.ok()) status = ReadName(bytes, &pos, 71, &message->subject);
  if (!status.ok()) return status;

  // The text, read piece by piece through the window.
  std::string& text = message->text;
  text.clear();
  const int64_t text_length = row.end - row.text_offset;
  const size_t keep =
      static_cast<size_t>(std::min<int64_t>(text_length, static_cast<int64_t>(kMessageTextLimit)));
  int64_t at = row.text_offset;
  while (text.size() < keep) {
    const uint8_t* data = nullptr;
    status = bytes.View(at, keep - text.size(), &data, &got);
    if (!status.ok()) return status;
    if (got == 0) return Status::Error(kDosReadFault);
    text.append(reinterpret_cast<const char*>(data), got);
    at += static_cast<int64_t>(got);
  }
  // The last message carries one zero byte more, where a well-formed packet
  // holds its terminator (a damaged packet holds its break there).
  if (k == index.count() && index.outcome != IndexOutcome::kDamaged &&
      text.size() < kMessageTextLimit)
    text.push_back('\0');
  return Status::Ok();
}

}  // namespace js
