// Kill rule evaluation: pure tests of one packed message against the six
// rule tables.  No file or console access.
#pragma once

#include <string>
#include <string_view>

#include "config/config.h"
#include "packets/kill_text_matcher.h"
#include "packets/packed_message.h"

namespace js {

struct MatchResult {
  bool from = false, to = false, subject = false, area = false;
  bool kludge = false, text = false;
  bool is_netmail = true;
  std::string area_name;       // upper case, empty for netmail
  std::string matched_kludge;  // the kludge line (as written, no 0x01)
  std::string matched_text;    // text of the last KILLTEXT rule that matched
  bool any() const { return from || to || subject || area || kludge || text; }
};

MatchResult TestMessage(const Configuration& config, const KillTextMatcher& matcher,
                        const PackedMessage& message);

// The area as written in the message, or "Netmail"; *text_position (0-based
// offset into message.text) receives the position behind the area line.
std::string AreaLabel(const PackedMessage& message, size_t* text_position);

// Walks the kludge lines of text from *position (0-based): true with the
// line (without its 0x01, cut to 128) when a non-empty one was found.
bool NextKludgeLine(const std::string& text, size_t* position, std::string* line);

// True for the built-in mail robots whose mail stays in the packet unless
// a KILLKLUDGE rule matched.
bool IsProtectedSender(std::string_view sender_name);

}  // namespace js
