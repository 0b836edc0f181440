/*
 * Turns the words of a packet header into a readable address pair, and sets that pair into a
 * one-line summary with the file name, message count and size. The type test comes first, since
 * zones and points are shown just for headers that pass it; others give net and node alone.
 */
#include "ftn/packet_header.h"

#include "support/number_text.h"
#include "support/paths.h"
#include "support/text_layout.h"

namespace js {

namespace {

std::string Number(uint16_t value) { return NumberText(static_cast<int32_t>(value)); }

}  // namespace

// A header with zeros in these words fails at the first comparison and is treated as plain Type 2.
bool PacketHeader::IsType2Plus() const {
  return Word(40) == 0x0100 && Word(44) == 0x0001 && Word(34) == Word(46) &&
         Word(36) == Word(48);
}

std::string PacketAddressText(const PacketHeader& h) {
  const uint16_t orig_node = h.Word(0), dest_node = h.Word(2);
  const uint16_t orig_net = h.Word(20), dest_net = h.Word(22);
  std::string text;
  if (h.IsType2Plus()) {
    const uint16_t orig_zone = h.Word(34), dest_zone = h.Word(36);
    const uint16_t orig_point = h.Word(50), dest_point = h.Word(52);
    text = Number(orig_zone) + ":" + Number(orig_net) + "/" + Number(orig_node);
    if (orig_point != 0) text += "." + Number(orig_point);
    text += " -> ";
    const bool same_system =
        orig_zone == dest_zone && orig_net == dest_net && orig_node == dest_node;
    // A system's packet for its own point is shortened: 2:236/100 to 2:236/100.5 reads "2:236/100
    // -> Point 5".
    if (same_system && orig_point == 0 && dest_point != 0) {
      text += "Point " + Number(dest_point);
    } else {
      text += Number(dest_zone) + ":" + Number(dest_net) + "/" + Number(dest_node);
      if (dest_point != 0) text += "." + Number(dest_point);
    }
  } else {
    text = Number(orig_net) + "/" + Number(orig_node) + " -> " + Number(dest_net) + "/" +
           Number(dest_node);
  }
  return PadRight(text, 28) + " ";
}

std::string PacketSummaryLine(std::string_view packet_name, const PacketHeader& header,
                              int32_t message_count, int32_t size) {
  return "  " + FileNamePart(packet_name) + " " + PacketAddressText(header) +
         RightAlignNumber(message_count, 4) + "msg" + RightAlignNumber(size, 8) + "b";
}

}  // namespace js
