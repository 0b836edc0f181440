// Kill rules on addresses:
//   KILLADDR <scope> <mask>     the message's origin
//   KILLTOADDR <scope> <mask>   its destination (netmail only: echomail
//                               has none)
// Scopes as the other kill rules use them (0 netmail, 1 echomail, 2
// both).  A message whose address cannot be made out is never hit: its
// fate is left to the other rules.  Pure: no file or console access.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "config/config.h"
#include "platform/status.h"
#include "rules/address_rule_index.h"
#include "rules/rule_ref.h"
#include "rules/rules.h"

namespace js {

struct AddressKillMatch {
  const RuleRef* origin_rule = nullptr;       // the KILLADDR rule that hit
  const RuleRef* destination_rule = nullptr;  // the KILLTOADDR rule that hit
  bool any() const { return origin_rule != nullptr || destination_rule != nullptr; }
};

class AddressKillRules {
 public:
  // A bad mask is the failure (its message names the mask and the fault);
  // the rule is left out.
  Status AddKillAddr(RuleScope scope, std::string_view mask, RuleRef ref) {
    return origin_.Add(scope, mask, std::move(ref));
  }
  Status AddKillToAddr(RuleScope scope, std::string_view mask, RuleRef ref) {
    return destination_.Add(scope, mask, std::move(ref));
  }

  AddressKillMatch Test(const std::optional<FtnAddress>& origin,
                        const std::optional<FtnAddress>& destination, bool is_netmail) const;

  bool empty() const { return origin_.size() == 0 && destination_.size() == 0; }

 private:
  AddressRuleIndex origin_, destination_;
};

// The outcome of every rule for one message: removed when a kill rule of
// any kind hit it and no allow rule keeps it.  kept_by names the allow
// rule that kept a message some kill rule hit (nullptr otherwise).
struct RuleVerdict {
  bool remove = false;
  const RuleRef* kept_by = nullptr;
};
RuleVerdict DecideMessage(const MatchResult& kill, const AddressKillMatch& address_kill,
                          const RuleRef* allow);

}  // namespace js
