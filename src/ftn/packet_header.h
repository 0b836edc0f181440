// The 58-byte FTN Type-2 packet header and the texts made from it.  Pure:
// no file or console access.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace js {

constexpr size_t kPacketHeaderSize = 58;

// The header bytes exactly as read (a short file leaves the rest zero).
// Every packet the program writes starts with these 58 bytes unchanged.
struct PacketHeader {
  std::array<uint8_t, kPacketHeaderSize> bytes{};

  // The little-endian 16-bit word at a byte offset (0-based).
  uint16_t Word(size_t offset) const {
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
  }
  // Type 2+: capability word 0x0001 at 44 with its byte-swapped copy at 40,
  // and the zone copies at 46/48 equal to the zones at 34/36.
  bool IsType2Plus() const;
};

// "2:236/100.5 -> 2:236/200" (Type 2+) or "236/100 -> 236/200" (plain
// Type 2), padded with blanks to 28 characters (never cut), plus a blank.
std::string PacketAddressText(const PacketHeader& header);

// The summary line of one packet: "  " + file name part of packet_name +
// " " + PacketAddressText + message count (right-aligned in 4) + "msg" +
// size in bytes (right-aligned in 8) + "b".
std::string PacketSummaryLine(std::string_view packet_name, const PacketHeader& header,
                              int32_t message_count, int32_t size);

}  // namespace js
