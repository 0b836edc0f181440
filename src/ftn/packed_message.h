// One packed message as read from a packet.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace js {

struct PackedMessageHeader {
  uint16_t type = 0;
  uint16_t orig_node = 0, dest_node = 0, orig_net = 0, dest_net = 0;
  uint16_t attribute = 0, cost = 0;
  std::array<uint8_t, 20> date_time{};  // as stored, zero byte included
};

struct PackedMessage {
  PackedMessageHeader header;
  std::string to_name;    // trimmed, at most 35
  std::string from_name;  // trimmed, at most 35
  std::string subject;    // trimmed, at most 71
  // The text: every byte after the subject's zero byte up to the end
  // marker, its own zero byte included (two for the last message of a
  // packet).  Reused between messages.
  std::string text;

  // The 20-byte date field up to its first zero byte (a NUL is never
  // written into text files or mail bodies); the view lives as long as
  // the header.
  std::string_view DateField() const;
  std::string DateFieldText() const { return std::string(DateField()); }
};

}  // namespace js
