/*
 * Keeps no rules and answers -1, no match, for any text.
 */
#include "packets/kill_text_matcher.h"

namespace js {

void KillTextMatcher::Build(const std::vector<TextRule>&) {}

int KillTextMatcher::LastMatch(const uint8_t*, size_t, bool) const { return -1; }

}  // namespace js
