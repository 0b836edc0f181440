// Allow rules: a message one of them names is kept whatever kill rule hit
// it.
//   KEEPFROM <name>       the sender name, whole and in any case (as the
//                         kill name rules compare: both sides through the
//                         program's upper-case table, the rule cut to 35)
//   KEEPADDR <mask>       the message's origin (see ftn/message_addresses.h)
//   KEEPAREA <area mask>  the echo area ("*" and "?", any case); echomail only
// Names and exact areas are hashed, addresses indexed by mask form, area
// masks that are a plain prefix and "*" looked up by the area's prefixes,
// so only area masks with other wildcards are tried one by one.  Pure: no
// file or console access.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/config.h"
#include "platform/status.h"
#include "rules/address_rule_index.h"
#include "rules/rule_ref.h"

namespace js {

// What the allow rules look at in one message.
struct AllowFacts {
  std::string_view from_name = {};
  std::optional<FtnAddress> origin = {};  // none when it cannot be made out
  bool is_netmail = true;
  std::string_view area = {};  // echomail: the area name (any case)
};

class AllowRules {
 public:
  void AddKeepFrom(std::string_view name, RuleRef ref);
  // A bad mask is the failure (the rule is left out).
  Status AddKeepAddr(std::string_view mask, RuleRef ref);
  // An empty mask or one with a blank is the failure (left out).
  Status AddKeepArea(std::string_view mask, RuleRef ref);

  // The rule on the earliest line that keeps the message; nullptr: none.
  const RuleRef* Find(const AllowFacts& facts) const;

  bool empty() const { return rules_.empty() && addresses_.size() == 0; }

 private:
  const RuleRef* Earliest(const RuleRef* a, int rule) const;
  int Add(RuleRef ref);

  std::vector<RuleRef> rules_;  // KEEPFROM and KEEPAREA rules
  std::unordered_map<std::string, int> names_;
  AddressRuleIndex addresses_;
  std::unordered_map<std::string, int> exact_areas_;
  std::unordered_map<std::string, int> area_prefixes_;  // mask "PREFIX*"
  std::vector<size_t> prefix_lengths_;                  // each length once, ascending
  struct WildArea {
    std::string mask;
    int rule;
  };
  std::vector<WildArea> wild_areas_;
};

}  // namespace js
