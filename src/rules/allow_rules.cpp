/*
 * Sorts allow rules by how they can be looked up, then asks each store about a message and returns
 * the hit on the lowest line. Name and area rules share rules_ and are referred to by position,
 * while address rules live in an index of their own. Names and areas are upper-cased both when
 * added and when looked up, so plain string hashing is enough. A returned pointer may dangle once
 * another rule is added.
 */
#include "rules/allow_rules.h"

#include <algorithm>
#include <utility>

#include "rules/area_mask.h"
#include "support/text.h"

namespace js {

namespace {

// The first rule of a key stays: rules are added in the order of the file.
void KeepFirst(std::unordered_map<std::string, int>& map, std::string key, int rule) {
  // emplace leaves an existing key alone, so a repeated mask still takes a place in rules_ but is
  // not found through this map.
  map.emplace(std::move(key), rule);
}

int Lookup(const std::unordered_map<std::string, int>& map, const std::string& key) {
  auto it = map.find(key);
  return it == map.end() ? -1 : it->second;
}

}  // namespace

int AllowRules::Add(RuleRef ref) {
  rules_.push_back(std::move(ref));
  return static_cast<int>(rules_.size() - 1);
}

const RuleRef* AllowRules::Earliest(const RuleRef* a, int rule) const {
  if (rule < 0) return a;
  const RuleRef* b = &rules_[static_cast<size_t>(rule)];
  return a == nullptr || b->line < a->line ? b : a;
}

void AllowRules::AddKeepFrom(std::string_view name, RuleRef ref) {
  KeepFirst(names_, UpCaseText(name.substr(0, kNameRuleMax)), Add(std::move(ref)));
}

Status AllowRules::AddKeepAddr(std::string_view mask, RuleRef ref) {
  return addresses_.Add(kScopeBoth, mask, std::move(ref));
}

Status AllowRules::AddKeepArea(std::string_view mask, RuleRef ref) {
  if (mask.empty()) return Status::Error(kDosInvalidFunction, "area mask: empty");
  if (mask.find_first_of(" \t") != std::string_view::npos) {
    return Status::Error(kDosInvalidFunction,
                         "area mask \"" + std::string(mask) + "\": area names hold no blanks");
  }
  std::string upper = UpCaseText(mask);
  // Stored only after the checks above, so a refused mask leaves no rule behind.
  const int rule = Add(std::move(ref));
  const size_t wild = upper.find_first_of("*?");
  if (wild == std::string::npos) {
    KeepFirst(exact_areas_, std::move(upper), rule);
  } else if (wild == upper.size() - 1 && upper[wild] == '*') {
    upper.pop_back();
    auto at = std::lower_bound(prefix_lengths_.begin(), prefix_lengths_.end(), upper.size());
    if (at == prefix_lengths_.end() || *at != upper.size())
      prefix_lengths_.insert(at, upper.size());
    KeepFirst(area_prefixes_, std::move(upper), rule);
  } else {
    wild_areas_.push_back({std::move(upper), rule});
  }
  return Status::Ok();
}

const RuleRef* AllowRules::Find(const AllowFacts& facts) const {
  const RuleRef* found = Earliest(nullptr, Lookup(names_, UpCaseText(facts.from_name)));
  if (facts.origin) {
    const RuleRef* by_address = addresses_.Find(*facts.origin, facts.is_netmail);
    // Compared by hand because Earliest takes a position in rules_, and this rule belongs to
    // another vector.
    if (by_address != nullptr && (found == nullptr || by_address->line < found->line)) {
      found = by_address;
    }
  }
  if (!facts.is_netmail && !rules_.empty()) {
    const std::string area = UpCaseText(facts.area);
    found = Earliest(found, Lookup(exact_areas_, area));
    for (size_t length : prefix_lengths_) {
      // The lengths ascend, so all that follow are too long as well.
      if (length > area.size()) break;
      found = Earliest(found, Lookup(area_prefixes_, area.substr(0, length)));
    }
    for (const WildArea& wild : wild_areas_) {
      if (AreaMaskMatches(wild.mask, area)) found = Earliest(found, wild.rule);
    }
  }
  return found;
}

}  // namespace js
