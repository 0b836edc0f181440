/*
 * Files each rule under a number made from the address parts its mask fixes, in one table for
 * netmail, one for echomail, or both. The tables hold positions in rules_ rather than pointers, so
 * they survive the vector's growth. A search makes one probe per mask form and keeps the hit with
 * the lowest line. The pointer it returns leads into rules_, so a later Add may leave it dangling.
 */
#include "rules/address_rule_index.h"

#include <utility>

#include "ftn/ftn_address.h"
#include "rules/rule_evaluation.h"

namespace js {

namespace {

// Keys of the parts a mask form fixes (the others are 0).
uint64_t ZoneKey(const FtnAddress& a) {
  return a.zone;
}
uint64_t NetKey(const FtnAddress& a) {
  // The zone sits above the low 16 bits, so equal nets in different zones stay apart: 2:5020 gives
  // 2 * 65536 + 5020 = 136092.
  return (uint64_t{a.zone} << 16) | a.net;
}
uint64_t NodeKey(const FtnAddress& a) {
  return AddressKey(NodeOf(a));
}

// Keeps the earlier rule where a key is taken already.
void Keep(std::unordered_map<uint64_t, int>& map, uint64_t key, int rule,
          const std::vector<RuleRef>& rules) {
  auto [it, inserted] = map.emplace(key, rule);
  // Lines are compared because rules need not be added in line order; on equal lines the rule
  // already there stays.
  if (!inserted &&
      rules[static_cast<size_t>(rule)].line < rules[static_cast<size_t>(it->second)].line) {
    it->second = rule;
  }
}

int Lookup(const std::unordered_map<uint64_t, int>& map, uint64_t key) {
  auto it = map.find(key);
  return it == map.end() ? -1 : it->second;
}

}  // namespace

Status AddressRuleIndex::Add(RuleScope scope, std::string_view mask_text, RuleRef ref) {
  AddressMask mask;
  Status status = ParseAddressMask(mask_text, &mask);
  if (status.ok()) Add(scope, mask, std::move(ref));
  return status;
}

void AddressRuleIndex::Add(RuleScope scope, const AddressMask& mask, RuleRef ref) {
  const int rule = static_cast<int>(rules_.size());
  // The rule is stored before Enter runs, since Enter reads its line through the new position.
  rules_.push_back(std::move(ref));
  if (rule_evaluation::Admits(scope, true)) Enter(netmail_, mask, rule);
  if (rule_evaluation::Admits(scope, false)) Enter(echomail_, mask, rule);
}

void AddressRuleIndex::Enter(Table& table, const AddressMask& mask, int rule) {
  const FtnAddress& a = mask.address;
  switch (mask.form) {
    case MaskForm::kEvery:
      if (table.every < 0 ||
          rules_[static_cast<size_t>(rule)].line < rules_[static_cast<size_t>(table.every)].line) {
        table.every = rule;
      }
      break;
    case MaskForm::kZone:
      Keep(table.zone, ZoneKey(a), rule, rules_);
      break;
    case MaskForm::kNet:
      Keep(table.net, NetKey(a), rule, rules_);
      break;
    case MaskForm::kNodePoints:
      Keep(table.node_points, NodeKey(a), rule, rules_);
      break;
    case MaskForm::kExact:
      Keep(table.exact, AddressKey(a), rule, rules_);
      break;
  }
}

const RuleRef* AddressRuleIndex::Earliest(const RuleRef* a, int rule) const {
  if (rule < 0) return a;
  const RuleRef* b = &rules_[static_cast<size_t>(rule)];
  // On equal lines a stays, so the form probed first in Find, the broader one, wins.
  return a == nullptr || b->line < a->line ? b : a;
}

const RuleRef* AddressRuleIndex::Find(const FtnAddress& address, bool is_netmail) const {
  const Table& table = is_netmail ? netmail_ : echomail_;
  const RuleRef* found = Earliest(nullptr, table.every);
  found = Earliest(found, Lookup(table.zone, ZoneKey(address)));
  found = Earliest(found, Lookup(table.net, NetKey(address)));
  found = Earliest(found, Lookup(table.node_points, NodeKey(address)));
  found = Earliest(found, Lookup(table.exact, AddressKey(address)));
  return found;
}

}  // namespace js
