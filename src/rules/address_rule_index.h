// Address masks of one rule kind, indexed by their form so that testing an
// address costs a handful of hash look-ups however many rules there are:
// "*" is one flag, zone, net and node-with-points masks are keyed on the
// parts they fix, exact masks on the whole address.  Pure: no file or
// console access.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/config.h"
#include "ftn/address_mask.h"
#include "platform/status.h"
#include "rules/rule_ref.h"

namespace js {

class AddressRuleIndex {
 public:
  // Adds a rule that applies to the mail its scope admits.  A mask that
  // does not parse is returned as the failure (its message names the
  // mask and the fault) and the rule is left out.
  Status Add(RuleScope scope, std::string_view mask_text, RuleRef ref);
  // The same with a mask already parsed.
  void Add(RuleScope scope, const AddressMask& mask, RuleRef ref);

  // Of the rules whose scope admits the message's kind and whose mask
  // matches address, the one on the earliest line; nullptr when none.
  const RuleRef* Find(const FtnAddress& address, bool is_netmail) const;

  size_t size() const { return rules_.size(); }

 private:
  // Rules of one kind of mail: the earliest rule of each key.
  struct Table {
    int every = -1;
    std::unordered_map<uint64_t, int> zone, net, node_points, exact;
  };
  void Enter(Table& table, const AddressMask& mask, int rule);
  const RuleRef* Earliest(const RuleRef* a, int rule) const;

  std::vector<RuleRef> rules_;
  Table netmail_, echomail_;
};

}  // namespace js
