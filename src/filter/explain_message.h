// What a run would do with one message, and why, as one line for the rule
// tester (junksift --explain): its number, area, sender, origin address,
// subject and the decision, naming the rules as a run's removal block
// does.  Pure: no file or console access.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ftn/message_addresses.h"
#include "ftn/packed_message.h"
#include "rules/kill_rules.h"
#include "rules/message_rules.h"

namespace js {

struct MessageExplanation {
  // "   3 | RU.TALK | John Doe | 2:5020/1 | Buy now | removed: KILLFROM"
  std::string line;
  // Every rule that hit the message, as the removal block names them,
  // and the allow rule that keeps it.
  std::vector<std::string> matched;
  bool removed = false;
};

// k: the message's 1-based number in its packet; zones: its packet's.
// The decision is one of
//   "removed: RULE, RULE..."            the run removes it
//   "kept: protected sender, RULE..."   a mail robot's: it stays
//   "kept by KEEPFROM "NAME" (line N)"  an allow rule keeps it
//   "not tested: KEEPAREA"              echomail in a KEEPAREA area
//   "no rule"
MessageExplanation ExplainMessage(const KillRules& kill_rules, const MessageRules& message_rules,
                                  PacketZones zones, size_t k, const PackedMessage& message);

}  // namespace js
