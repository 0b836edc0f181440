// Where a packed message comes from and where it goes, as far as its own
// lines and its packet's header tell.  Pure: no file or console access.
//
// Origin of echomail: the address of its first MSGID kludge, else the
// last parenthesised text of its last " * Origin:" line.  Origin of
// netmail: the second address of its INTL kludge, else the message head's
// origNet/origNode in the packet's origin zone; an FMPT kludge gives the
// point.  Destination (netmail only): the first address of the INTL
// kludge, else destNet/destNode in the packet's destination zone; a TOPT
// kludge gives the point.
//
// Mail from strangers is hostile: every address must parse whole (see
// ParseFtnAddress).  A kludge that is there but cannot be read gives no
// address rather than a guess from elsewhere; only a MSGID that names no
// FTN address (other networks write their own kind) lets the Origin line
// speak.  The text is read up to its first zero byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/config.h"
#include "ftn/packed_message.h"
#include "ftn/packet_header.h"

namespace js {

// The zones a packet header names for its origin and destination: the
// words at 34 and 36, else the Type 2+ copies at 46 and 48; 0 when the
// packet names none.
struct PacketZones {
  uint16_t orig = 0, dest = 0;
};
PacketZones ZonesOf(const PacketHeader& header);

struct MessageAddress {
  std::optional<FtnAddress> address;
  // With an address: where it was read ("MSGID", "Origin line", "INTL",
  // "packet header").  Without one: why there is none, for a log line or
  // a rule tester ("no MSGID, no Origin line address").
  std::string how;
};

// is_netmail: the kind the rules gave the message (no area line).
MessageAddress OriginOf(const PackedMessage& message, bool is_netmail, PacketZones zones);
MessageAddress DestinationOf(const PackedMessage& message, bool is_netmail, PacketZones zones);

// The value of the text's first kludge line named keyword (compared
// exactly, an optional ':' after it), blanks after the keyword removed;
// nothing when no such line.  A kludge line is a line (ended by CR or LF)
// that begins with the byte 1.
std::optional<std::string_view> FindKludge(std::string_view text, std::string_view keyword);

// The address of a " * Origin:" line: what stands between the line's last
// '(' and the ')' after it.  Empty when there is no such pair.
std::optional<std::string_view> OriginLineAddressText(std::string_view line);

}  // namespace js
