// Kill rule evaluation: pure tests of one packed message against the six
// rule tables.  No file or console access.  Text positions are 0-based
// byte offsets into message.text; nothing reads past message.text.
#pragma once

#include <string>
#include <string_view>

#include "config/config.h"
#include "ftn/packed_message.h"
#include "rules/kill_text_matcher.h"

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

// Echomail is a text whose first five bytes, upper-cased, are "AREA:" or
// 0x01 "AREA"; its area name is everything behind those five bytes up to
// the end of the first line (CR, the text's zero byte or its end), at most
// 60 characters.  AREAKILL applies to echomail only; the scoped tables
// admit netmail for scopes 0 and 2, echomail for 1 and 2.  KILLFROM/TO/
// SUBJECT and KILLKLUDGE need the whole upper-cased field or kludge line
// to equal the rule text; the kludge walk starts behind the area line and
// stops at the first matching line.  KILLTEXT asks matcher, which must
// have been built from config.kill_text.  Every test runs.
MatchResult TestMessage(const Configuration& config, const KillTextMatcher& matcher,
                        const PackedMessage& message);

// The area as written in the message, or "Netmail"; *text_position (0-based
// offset into message.text) receives the position behind the area line.
std::string AreaLabel(const PackedMessage& message, size_t* text_position);

// Walks the kludge lines of text from *position (0-based): finds the next
// 0x01 anywhere at or after it (without one, *position rests on the last
// byte and the result is false), then takes the bytes behind it up to CR,
// LF, the zero byte or the end of the text.  True with the line (without
// its 0x01, cut to 128 while the walk goes on to the line's end) when the
// line is not empty; 0x01 directly followed by CR gives false, which ends
// a caller's walk.  *position rests on the byte that ended the line.
bool NextKludgeLine(const std::string& text, size_t* position, std::string* line);

// True for the built-in mail robots whose mail stays in the packet unless
// a KILLKLUDGE rule matched: the name, cut to 79 and upper-cased, equals
// one of the seven built-in names exactly.
bool IsProtectedSender(std::string_view sender_name);

}  // namespace js
