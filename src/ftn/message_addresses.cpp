/*
 * Works out where a message comes from or goes to, and says which source gave the address or why
 * none did. For netmail, NetmailEnd takes the INTL kludge, or else the message header's net and
 * node with a zone from the packet header, and adds the point from FMPT or TOPT. For echomail, the
 * MSGID is tried before the last Origin line. The texts handed around are views into the message's
 * own text, so they are valid only as long as it is.
 */
#include "ftn/message_addresses.h"

#include <utility>

#include "ftn/ftn_address.h"

namespace js {

namespace {

// The text up to its first zero byte: what follows is no part of it.
std::string_view TextProper(const std::string& text) {
  std::string_view view(text);
  return view.substr(0, view.find('\0'));
}

// Calls visit(line) for each line of text (ended by CR or LF) until it
// returns false.
template <class Visit>
void ForEachLine(std::string_view text, Visit visit) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    if (!visit(text.substr(pos, end - pos))) return;
    // CR LF yields an extra empty line here. That does no harm, since the visitors look for a line
    // start that an empty line cannot have.
    pos = end + 1;
  }
}

std::string_view TrimBlanks(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string_view FirstWord(std::string_view s) {
  s = TrimBlanks(s);
  return s.substr(0, s.find(' '));
}

// The last " * Origin:" line of the text (the blank before the asterisk
// may be missing).
std::optional<std::string_view> LastOriginLine(std::string_view text) {
  std::optional<std::string_view> found;
  ForEachLine(text, [&](std::string_view line) {
    // Going on to the end lets a later Origin line replace one quoted earlier in the text.
    if (line.starts_with(" * Origin:") || line.starts_with("* Origin:")) found = line;
    return true;
  });
  return found;
}

MessageAddress Found(const FtnAddress& address, const char* how) {
  return {address, how};
}
MessageAddress None(std::string why) {
  return {std::nullopt, std::move(why)};
}

MessageAddress EchomailOrigin(std::string_view text) {
  std::string msgid_part;
  if (const auto msgid = FindKludge(text, "MSGID")) {
    // The address is the first word, with a serial number after it. A MSGID that does not parse is
    // no failure yet: its reason is kept and joined to the Origin line's if that fails too.
    if (const auto address = ParseFtnAddress(FirstWord(*msgid))) return Found(*address, "MSGID");
    msgid_part = "MSGID names no FTN address";
  } else {
    msgid_part = "no MSGID";
  }
  const auto line = LastOriginLine(text);
  if (!line) return None(msgid_part + ", no Origin line");
  const auto inside = OriginLineAddressText(*line);
  if (!inside) return None(msgid_part + ", no Origin line address");
  if (const auto address = ParseFtnAddress(TrimBlanks(*inside))) {
    return Found(*address, "Origin line");
  }
  return None(msgid_part + ", Origin line address unreadable");
}

// Point from an FMPT or TOPT kludge: 0 without one, nothing when it is
// there but unreadable.
std::optional<uint16_t> PointKludge(std::string_view text, std::string_view keyword) {
  const auto value = FindKludge(text, keyword);
  if (!value) return uint16_t{0};
  return ParseFtnNumber(TrimBlanks(*value));
}

// Netmail ends: from (origin) or to (destination).
MessageAddress NetmailEnd(const PackedMessage& message, PacketZones zones, bool origin) {
  const std::string_view text = TextProper(message.text);
  const char* point_keyword = origin ? "FMPT" : "TOPT";
  const auto point = PointKludge(text, point_keyword);
  // Checked ahead of INTL, so a damaged point kludge gives no address at all rather than the
  // node's.
  if (!point) return None(std::string(point_keyword) + " kludge unreadable");
  if (const auto intl = FindKludge(text, "INTL")) {
    // "INTL <destination> <origin>", zone:net/node each.
    const std::string_view value = TrimBlanks(*intl);
    const size_t blank = value.find(' ');
    std::optional<FtnAddress> address;
    if (blank != std::string_view::npos) {
      const std::string_view to = value.substr(0, blank);
      const std::string_view from = TrimBlanks(value.substr(blank + 1));
      // The value must be exactly two words. With one word or a third one, address stays empty and
      // the kludge counts as unreadable, with no fallback to the packet header.
      if (from.find(' ') == std::string_view::npos) address = ParseFtnAddress(origin ? from : to);
    }
    // INTL names nodes only, the point having its own kludge, so an address with a nonzero point
    // is refused here.
    if (!address || address->point != 0) return None("INTL kludge unreadable");
    address->point = *point;
    return Found(*address, "INTL");
  }
  const uint16_t zone = origin ? zones.orig : zones.dest;
  if (zone == 0) return None("no INTL kludge, packet names no zone");
  const PackedMessageHeader& h = message.header;
  return Found(FtnAddress{zone, origin ? h.orig_net : h.dest_net,
                          origin ? h.orig_node : h.dest_node, *point},
               "packet header");
}

}  // namespace

PacketZones ZonesOf(const PacketHeader& header) {
  PacketZones zones{header.Word(34), header.Word(36)};
  // A zone of 0 counts as not given, and each end falls back by itself: 2 at 34 and 0 at 36 keeps
  // orig as 2 and takes dest from 48.
  if (zones.orig == 0) zones.orig = header.Word(46);
  if (zones.dest == 0) zones.dest = header.Word(48);
  return zones;
}

// Returns the value of the first kludge with this keyword, blanks trimmed. A kludge with only a
// colon or blanks after its keyword gives an empty value, not nullopt, so callers can tell it from
// a missing one.
std::optional<std::string_view> FindKludge(std::string_view text, std::string_view keyword) {
  std::optional<std::string_view> found;
  ForEachLine(text, [&](std::string_view line) {
    // Byte 1, the keyword and at least one more character.
    if (line.size() <= keyword.size() + 1 || line[0] != '\x01' ||
        line.substr(1, keyword.size()) != keyword) {
      return true;
    }
    // The length check above leaves at least one character in rest, so rest[0] exists.
    std::string_view rest = line.substr(1 + keyword.size());
    if (rest[0] == ':') rest.remove_prefix(1);
    else if (rest[0] != ' ') return true;  // a longer keyword ("INTLX")
    found = TrimBlanks(rest);
    return false;
  });
  return found;
}

std::optional<std::string_view> OriginLineAddressText(std::string_view line) {
  // The search starts from the last '(', so brackets in the system's name do no harm: "* Origin:
  // My (old) BBS (2:5020/1234)" gives "2:5020/1234".
  const size_t open = line.rfind('(');
  if (open == std::string_view::npos) return std::nullopt;
  const size_t close = line.find(')', open);
  if (close == std::string_view::npos) return std::nullopt;
  return line.substr(open + 1, close - open - 1);
}

MessageAddress OriginOf(const PackedMessage& message, bool is_netmail, PacketZones zones) {
  if (is_netmail) return NetmailEnd(message, zones, true);
  return EchomailOrigin(TextProper(message.text));
}

MessageAddress DestinationOf(const PackedMessage& message, bool is_netmail, PacketZones zones) {
  if (!is_netmail) return None("echomail has no destination address");
  return NetmailEnd(message, zones, false);
}

}  // namespace js
