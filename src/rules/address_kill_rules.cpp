/*
 * Looks up a message's addresses in the kill indexes, then weighs kill hits of both sorts against
 * an allow rule.
 */
#include "rules/address_kill_rules.h"

namespace js {

AddressKillMatch AddressKillRules::Test(const std::optional<FtnAddress>& origin,
                                        const std::optional<FtnAddress>& destination,
                                        bool is_netmail) const {
  AddressKillMatch match;
  if (origin) match.origin_rule = origin_.Find(*origin, is_netmail);
  if (destination && is_netmail) match.destination_rule = destination_.Find(*destination, true);
  return match;
}

RuleVerdict DecideMessage(const MatchResult& kill, const AddressKillMatch& address_kill,
                          const RuleRef* allow) {
  RuleVerdict verdict;
  // Without a kill hit the allow rule is ignored, so kept_by stays null even when one matched.
  if (!kill.any() && !address_kill.any()) return verdict;
  if (allow != nullptr) {
    verdict.kept_by = allow;
    return verdict;
  }
  verdict.remove = true;
  return verdict;
}

}  // namespace js
