/*
 * Gives fixed answers whatever the message: no rule matches, the area is Netmail with text
 * position 0, no kludge line is found and no sender is protected.
 */
#include "packets/rules.h"

namespace js {

MatchResult TestMessage(const Configuration&, const KillTextMatcher&, const PackedMessage&) {
  return MatchResult();
}

std::string AreaLabel(const PackedMessage&, size_t* text_position) {
  *text_position = 0;
  return "Netmail";
}

bool NextKludgeLine(const std::string&, size_t*, std::string*) { return false; }

bool IsProtectedSender(std::string_view) { return false; }

}  // namespace js
