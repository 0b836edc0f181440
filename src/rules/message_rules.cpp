/*
 * Turns address and keep rules into lookup tables, then combines them with the kill rules' result
 * to settle a message's fate. Build fills the tables once and collects the rules it had to leave
 * out; Decide only reads them. Decide stops as early as it can: at a kept area, then when nothing
 * could remove the message, and it consults the keep rules only after some kill has hit.
 */
#include "rules/message_rules.h"

#include <algorithm>
#include <optional>
#include <string>

namespace js {

namespace {

RuleRef RefOf(const TextRule& rule, std::string_view keyword) {
  return RuleRef{rule.line, rule.written, std::string(keyword)};
}

}  // namespace

void MessageRules::Build(const Configuration& config, const KillRules* folding) {
  *this = MessageRules();
  // A set folding_ sends the KEEPFROM names to folded_names_ instead of allow_. The map is filled
  // only in that case, so Decide may use the pointer once it has found the map non-empty.
  if (folding != nullptr && config.CharsetsNamed()) folding_ = folding;
  auto note = [this](const TextRule& rule, const Status& status) {
    if (!status.ok())
      problems_.push_back(ConfigProblem{rule.line, status.message() + ": rule left out"});
  };
  for (const TextRule& rule : config.kill_addr)
    note(rule, kill_.AddKillAddr(rule.scope, rule.text, RefOf(rule, "KILLADDR")));
  for (const TextRule& rule : config.kill_to_addr)
    note(rule, kill_.AddKillToAddr(rule.scope, rule.text, RefOf(rule, "KILLTOADDR")));
  for (const TextRule& rule : config.keep_from) {
    if (folding_ == nullptr) {
      allow_.AddKeepFrom(rule.text, RefOf(rule, "KEEPFROM"));
      continue;
    }
    std::optional<std::u32string> name = folding_->FoldedRuleText(rule.written, kNameRuleMax);
    if (!name) {
      problems_.push_back(ConfigProblem{
          rule.line, "KEEPFROM name is no valid " + std::string(CharsetName(config.RuleCharset())) +
                         ": rule left out"});
      continue;
    }
    // The reference goes in first so that size() - 1 is its index. emplace leaves an existing
    // entry alone, so when two names fold alike the first rule stays in the map.
    folded_refs_.push_back(RefOf(rule, "KEEPFROM"));
    folded_names_.emplace(std::move(*name), folded_refs_.size() - 1);
  }
  for (const TextRule& rule : config.keep_addr)
    note(rule, allow_.AddKeepAddr(rule.text, RefOf(rule, "KEEPADDR")));
  for (const TextRule& rule : config.keep_area)
    note(rule, areas_.AddKeepArea(rule.text, RefOf(rule, "KEEPAREA")));
  std::stable_sort(problems_.begin(), problems_.end(),
                   [](const ConfigProblem& a, const ConfigProblem& b) { return a.line < b.line; });
}

MessageDecision MessageRules::Decide(const PackedMessage& message, const MatchResult& kill,
                                     PacketZones zones) const {
  MessageDecision decision;
  const bool net = kill.is_netmail;
  if (!net && !areas_.empty() &&
      areas_.Find(AllowFacts{.is_netmail = false, .area = kill.area_name}) != nullptr) {
    decision.area_kept = true;
    return decision;
  }
  // Nothing can remove the message here, so its addresses are not worked out and stay at their
  // defaults in the result.
  if (!kill.any() && kill_.empty()) return decision;
  decision.origin = OriginOf(message, net, zones);
  if (!kill_.empty()) {
    if (net) decision.destination = DestinationOf(message, net, zones);
    decision.address = kill_.Test(decision.origin.address, decision.destination.address, net);
  }
  if (!kill.any() && !decision.address.any()) return decision;
  const RuleRef* allow = allow_.empty() ? nullptr
                                        : allow_.Find(AllowFacts{.from_name = message.from_name,
                                                                 .origin = decision.origin.address,
                                                                 .is_netmail = net,
                                                                 .area = kill.area_name});
  if (!folded_names_.empty()) {
    auto it = folded_names_.find(folding_->FoldedField(message, message.from_name));
    if (it != folded_names_.end()) {
      const RuleRef* by_name = &folded_refs_[it->second];
      if (allow == nullptr || by_name->line < allow->line) allow = by_name;
    }
  }
  const RuleVerdict verdict = DecideMessage(kill, decision.address, allow);
  decision.remove = verdict.remove;
  decision.kept_by = verdict.kept_by;
  return decision;
}

const RuleRef* MessageRules::KeptBy(const PackedMessage& message, const MatchResult& kill,
                                    PacketZones zones) const {
  if (allow_.empty()) return nullptr;
  const bool net = kill.is_netmail;
  return allow_.Find(AllowFacts{.from_name = message.from_name,
                                .origin = OriginOf(message, net, zones).address,
                                .is_netmail = net,
                                .area = kill.area_name});
}

}  // namespace js
