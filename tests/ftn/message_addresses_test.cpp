// Origin and destination of messages: kludges, Origin lines, packet
// header, and what forged or damaged texts give.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ftn/ftn_address.h"
#include "ftn/message_addresses.h"

namespace js {
namespace {

// Origin zone 2 and destination zone 3 differ, so a mix-up of the two would show in the results.
constexpr PacketZones kZones{2, 3};

// The net and node numbers in the head serve as the fallback for netmail. They are set for
// echomail too, where they must not be used.
PackedMessage Message(std::string text) {
  PackedMessage m;
  m.header.orig_net = 5020;
  m.header.orig_node = 1234;
  m.header.dest_net = 450;
  m.header.dest_node = 7;
  m.text = std::move(text);
  m.text += '\0';
  return m;
}

// Joins the address with its source, because the address alone may not tell: 2:5020/1234 can come
// from an Origin line or from the packet header.
std::string Shown(const MessageAddress& a) {
  return (a.address ? FtnAddressText(*a.address) : std::string("none")) + " (" + a.how + ")";
}

// A readable MSGID wins over any Origin line: the first case gives 2:5020/1234.5, not 1:2/3. A
// MSGID without an FTN address falls through to the Origin line.
TEST(OriginOf, EchomailFromMsgidElseTheLastOriginLineAddress) {
  const std::string area = "AREA:FIDO.TEST\r";
  struct Case {
    std::string text;
    // The last opening parenthesis decides, even if what follows is broken: "(2:5020/1) (2:5020/2"
    // without its end gives none rather than 2:5020/1.
    std::string expected;
  } cases[] = {
      {area + "\x01MSGID: 2:5020/1234.5@fidonet 1a2b3c4d\rHi\r * Origin: x (1:2/3)\r",
       "2:5020/1234.5 (MSGID)"},
      {area + "Hi\r * Origin: Some BBS (2:5020/1234)\rSEEN-BY: 5020/1\r",
       "2:5020/1234 (Origin line)"},
      {area + "\x01MSGID: <abc@example.com> 1\r * Origin: x (2:5020/9)\r",
       "2:5020/9 (Origin line)"},
      {area + " * Origin: x ( 2:5020/9.1@fidonet )\r", "2:5020/9.1 (Origin line)"},
      // Several parentheses: only the last one is the address.
      {area + " * Origin: Buy (2:5020/1) now (cheap) (2:5020/999.1)\r",
       "2:5020/999.1 (Origin line)"},
      {area + " * Origin: x (2:5020/1 (2:5020/2))\r", "2:5020/2 (Origin line)"},
      // An Origin line quoted in the text is not the message's own.
      {area + " * Origin: forged (9:9/9)\rmore\r * Origin: real (2:5020/5)\r",
       "2:5020/5 (Origin line)"},
      // Forged or damaged: never an earlier parenthesis, never a guess.
      {area + " * Origin: x (2:5020/1) (junk)\r",
       "none (no MSGID, Origin line address unreadable)"},
      {area + " * Origin: x (2:5020/1\r", "none (no MSGID, no Origin line address)"},
      {area + " * Origin: x (2:5020/1) (2:5020/2\r", "none (no MSGID, no Origin line address)"},
      {area + " * Origin: x (2:5020/99999999999999999999)\r",
       "none (no MSGID, Origin line address unreadable)"},
      {area + " * Origin: x (2:5020/65536)\r", "none (no MSGID, Origin line address unreadable)"},
      {area + " * Origin: x (5020/1234)\r", "none (no MSGID, Origin line address unreadable)"},
      {area + " * Origin: no address\r", "none (no MSGID, no Origin line address)"},
      {area + "\x01MSGID: junk 1\r", "none (MSGID names no FTN address, no Origin line)"},
      {area + "Hi\r", "none (no MSGID, no Origin line)"},
      // A MSGID on a line of text is no kludge; nothing after the zero byte counts.
      {area + "MSGID: 2:5020/1 1\r", "none (no MSGID, no Origin line)"},
      {area + "Hi\r" + std::string(1, '\0') + "\x01MSGID: 2:5020/1 1\r * Origin: (2:5020/1)\r",
       "none (no MSGID, no Origin line)"},
      {area + "\x01MSGIDX: 2:5020/1 1\r", "none (no MSGID, no Origin line)"},
  };
  for (const Case& c : cases) {
    // Zones and head numbers are both at hand here, yet a text without MSGID and Origin line still
    // gives none: echomail does not fall back to the packet header.
    EXPECT_EQ(Shown(OriginOf(Message(c.text), false, kZones)), c.expected) << c.text;
  }
}

// INTL names the destination first and the origin second, both without points. FMPT adds the
// origin's point and TOPT the destination's, so the first case gives 1:234/5.7 as origin and
// 2:5020/100.3 as destination.
TEST(OriginOf, NetmailFromIntlAndFmptElseThePacketHeader) {
  struct Case {
    std::string text;
    PacketZones zones;
    // The two ends fail separately: a bad FMPT loses only the origin and a bad TOPT only the
    // destination, while a bad INTL loses both.
    std::string origin, destination;
  } cases[] = {
      {"\x01INTL 2:5020/100 1:234/5\r\x01"
       "FMPT 7\r\x01TOPT 3\rHi\r",
       kZones, "1:234/5.7 (INTL)", "2:5020/100.3 (INTL)"},
      {"\x01INTL 2:5020/100 1:234/5\rHi\r", kZones, "1:234/5 (INTL)", "2:5020/100 (INTL)"},
      // Without INTL: the head's net/node in the packet's zones.
      {"Hi\r", kZones, "2:5020/1234 (packet header)", "3:450/7 (packet header)"},
      {"\x01"
       "FMPT 2\rHi\r",
       kZones, "2:5020/1234.2 (packet header)", "3:450/7 (packet header)"},
      {"Hi\r", PacketZones{0, 0}, "none (no INTL kludge, packet names no zone)",
       "none (no INTL kludge, packet names no zone)"},
      // A damaged kludge gives nothing, not the header's guess.
      {"\x01INTL 2:5020/100\r", kZones, "none (INTL kludge unreadable)",
       "none (INTL kludge unreadable)"},
      {"\x01INTL 2:5020/100 1:234/5 x\r", kZones, "none (INTL kludge unreadable)",
       "none (INTL kludge unreadable)"},
      {"\x01INTL 2:5020/100.1 1:234/5.2\r", kZones, "none (INTL kludge unreadable)",
       "none (INTL kludge unreadable)"},
      {"\x01INTL 2:5020/100 1:234/5\r\x01"
       "FMPT 99999\r",
       kZones, "none (FMPT kludge unreadable)", "2:5020/100 (INTL)"},
      {"\x01INTL 2:5020/100 1:234/5\r\x01TOPT -1\r", kZones, "1:234/5 (INTL)",
       "none (TOPT kludge unreadable)"},
  };
  for (const Case& c : cases) {
    const PackedMessage m = Message(c.text);
    EXPECT_EQ(Shown(OriginOf(m, true, c.zones)), c.origin) << c.text;
    EXPECT_EQ(Shown(DestinationOf(m, true, c.zones)), c.destination) << c.text;
  }
}

TEST(DestinationOf, EchomailHasNone) {
  // The INTL kludge here is well formed, so it is the echomail flag, false, that keeps its address
  // from being used.
  const MessageAddress to = DestinationOf(Message("AREA:X\r\x01INTL 2:1/1 2:1/2\r"), false, kZones);
  EXPECT_FALSE(to.address);
  EXPECT_EQ(to.how, "echomail has no destination address");
}

TEST(ZonesOf, TakesTheZoneWordsElseTheirType2PlusCopies) {
  PacketHeader header;
  // Writes a 16-bit word low byte first: 5 at offset 46 becomes the bytes 5 and 0.
  auto put = [&](size_t offset, uint16_t value) {
    header.bytes[offset] = static_cast<uint8_t>(value & 0xFF);
    header.bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
  };
  // The copies at 46 and 48 go in first, while nothing has been put at 34 and 36, so the zones
  // must come from the copies.
  put(46, 5);
  put(48, 6);
  EXPECT_EQ(ZonesOf(header).orig, 5);
  EXPECT_EQ(ZonesOf(header).dest, 6);
  // The copies still hold 5 and 6, so reading 2 and 3 now shows that the words at 34 and 36 take
  // precedence.
  put(34, 2);
  put(36, 3);
  EXPECT_EQ(ZonesOf(header).orig, 2);
  EXPECT_EQ(ZonesOf(header).dest, 3);
}

}  // namespace
}  // namespace js
