// Hand-made FTN Type-2 packets for tests: a 58-byte header and packed
// messages built field by field, so a test can place any byte anywhere
// (a 2 in a head field, a 0x02 in a name, a flipped byte, a cut-off end).
//
//   PktMessage m;  m.from = "Spammer";  m.text = "AREA:TEST\rBuy now\r";
//   std::string pkt = MakePacket({m, PktMessage{}});   // with terminator
//   std::string raw = PacketHeaderBytes() + PackedMessageBytes(m);  // none
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace js::testing {

struct PktAddress {
  uint16_t zone = 2, net = 236, node = 100, point = 0;
};

struct PktMessage {
  uint16_t orig_node = 100, dest_node = 200, orig_net = 236, dest_net = 236;
  uint16_t attribute = 0, cost = 0;
  // Written as 20 bytes: the text, then zero bytes (cut at 20).
  std::string date = "05 Mar 97  14:05:09";
  std::string to = "All";
  std::string from = "John Doe";
  std::string subject = "Hello";
  std::string text = "Hello world\r";  // without its zero byte
};

inline void AppendWord(std::string* out, uint16_t value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>(value >> 8));
}

// A Type 2+ header (capability word 0x0001, its swapped copy, zone copies)
// or, with type2plus false, a plain Type 2 header (capability word 0).
inline std::string PacketHeaderBytes(PktAddress orig = {}, PktAddress dest = {2, 236, 200, 0},
                                     bool type2plus = true) {
  std::string h;
  AppendWord(&h, orig.node);   // 0
  AppendWord(&h, dest.node);   // 2
  AppendWord(&h, 1997);        // 4 year
  AppendWord(&h, 2);           // 6 month (0-based)
  AppendWord(&h, 5);           // 8 day
  AppendWord(&h, 14);          // 10 hour
  AppendWord(&h, 5);           // 12 minute
  AppendWord(&h, 9);           // 14 second
  AppendWord(&h, 0);           // 16 baud
  AppendWord(&h, 2);           // 18 packet type
  AppendWord(&h, orig.net);    // 20
  AppendWord(&h, dest.net);    // 22
  h.push_back('\xFE');         // 24 product code low
  h.push_back('\x01');         // 25 revision
  h.append("PASSWD\0\0", 8);   // 26 password
  AppendWord(&h, orig.zone);   // 34
  AppendWord(&h, dest.zone);   // 36
  AppendWord(&h, 0);           // 38 aux net
  AppendWord(&h, type2plus ? 0x0100 : 0);  // 40 capability, swapped
  h.push_back('\0');           // 42 product code high
  h.push_back('\x02');         // 43 minor revision
  AppendWord(&h, type2plus ? 0x0001 : 0);  // 44 capability word
  AppendWord(&h, type2plus ? orig.zone : 0);  // 46
  AppendWord(&h, type2plus ? dest.zone : 0);  // 48
  AppendWord(&h, orig.point);  // 50
  AppendWord(&h, dest.point);  // 52
  h.append("XTRA", 4);         // 54 product data
  return h;
}

inline std::string PackedMessageBytes(const PktMessage& m) {
  std::string s;
  AppendWord(&s, 2);
  AppendWord(&s, m.orig_node);
  AppendWord(&s, m.dest_node);
  AppendWord(&s, m.orig_net);
  AppendWord(&s, m.dest_net);
  AppendWord(&s, m.attribute);
  AppendWord(&s, m.cost);
  std::string date = m.date.substr(0, 20);
  date.resize(20, '\0');
  s += date;
  s += m.to;
  s.push_back('\0');
  s += m.from;
  s.push_back('\0');
  s += m.subject;
  s.push_back('\0');
  s += m.text;
  s.push_back('\0');
  return s;
}

// Header, the messages in order, and (unless left out) the terminator.
inline std::string MakePacket(const std::vector<PktMessage>& messages, bool terminator = true,
                              const std::string& header = PacketHeaderBytes()) {
  std::string p = header;
  for (const auto& m : messages) p += PackedMessageBytes(m);
  if (terminator) p.append("\0\0", 2);
  return p;
}

}  // namespace js::testing
