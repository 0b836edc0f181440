// What the flood rules count a message under: its origin address, its echo
// area, (with CROSSPOST) its text key, and the message's identity, which
// tells a message an earlier run counted when it is met again.  Made from the message and the
// kill tables' result alone, so it can be made on the read-ahead's helper
// thread while the counting stays with the run, in message order.
//
// A FloodKeying holds the text keyers of the character sets it met (made
// on first use): one per thread, never shared.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ftn/message_addresses.h"
#include "ftn/packed_message.h"
#include "rules/rules.h"
#include "rules/text_fingerprint.h"
#include "run/origin_area_numbers.h"
#include "run/run_settings.h"

namespace js {

struct FloodKey {
  std::string origin;  // "2:5020/1234.5"
  std::string area;    // upper case
  // The text key (CROSSPOST only); nothing for a message without text.
  std::optional<uint64_t> fingerprint;
  // The message itself (MessageIdentity): the same for the same message
  // in any packet or bundle, met again or put back.
  uint64_t identity = 0;
  // The run's number for origin and area (OriginAreaNumbers).
  uint32_t origin_area = 0;
};

// A Digest64 of the origin, the area and what the writer's message carries
// (from, to, subject, date field and the text, the zero bytes that end it
// left out), never of the packed header's node numbers, which the packer
// fills in per link.  So a message kept in the outbound, left in a packet
// the tosser has not taken yet, or put back by the operator, gives the
// same identity; two different messages collide with a chance of about
// n*n / 2^65 among n messages of the window.  Pure.
uint64_t MessageIdentity(const PackedMessage& message, std::string_view origin,
                         std::string_view area);

class FloodKeying {
 public:
  // settings must outlive the keying; numbers: the run's, shared by every
  // keying of the run.
  FloodKeying(const RunSettings& settings, std::shared_ptr<OriginAreaNumbers> numbers);

  // The key of an echomail message; nothing for netmail, a message without
  // area, or one whose origin cannot be made out (the flood rules count
  // none of these).  kill: the kill tables' result; zones: those of the
  // message's packet header.
  std::optional<FloodKey> KeyOf(const PackedMessage& message, const MatchResult& kill,
                                PacketZones zones);

 private:
  const TextKeyer& KeyerFor(const std::string& text);

  const RunSettings& settings_;
  std::shared_ptr<OriginAreaNumbers> numbers_;
  bool texts_;                                    // CROSSPOST: texts are keyed
  std::vector<std::optional<TextKeyer>> keyers_;  // per character set
};

}  // namespace js
