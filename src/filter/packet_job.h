// The state of one FilterPacket call, shared by the steps that index,
// read, file and rewrite the packet.  Lives for one call.
#pragma once

#include <string>

#include "ftn/message_index.h"
#include "ftn/packet_bytes.h"
#include "ftn/packet_header.h"

namespace js {

struct PacketJob {
  std::string packet_name;   // as given: relative names mean the current directory
  int archive_type = 0;      // 0 for a bare packet
  std::string archive_name;  // the bundle's path; empty for a bare packet
  PacketHeader header;
  MessageIndex index;
  PacketBytes bytes;
  bool changed = false;      // a message matched: the packet is rewritten
  bool removed = false;      // a message leaves the packet
};

}  // namespace js
