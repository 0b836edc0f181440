/*
 * Replays the filter's decision on one message and puts it into words. The kill rules are tested
 * first, their result goes into Decide, and the branches then pick one verdict by rank: kept area,
 * allow rule, no hit, protected sender, removal. The origin and the message's fields are joined
 * with that verdict last.
 */
#include "filter/explain_message.h"

#include "filter/handle_match.h"
#include "ftn/ftn_address.h"
#include "support/control_chars.h"
#include "support/number_text.h"

namespace js {

namespace {

std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : ", ") + part;
  return out;
}

}  // namespace

MessageExplanation ExplainMessage(const KillRules& kill_rules, const MessageRules& message_rules,
                                  PacketZones zones, size_t k, const PackedMessage& message) {
  MessageExplanation out;
  const MatchResult match = kill_rules.Test(message);
  const MessageDecision decision = message_rules.Decide(message, match, zones);
  out.matched = MatchedRuleTexts(match, decision.address);

  std::string verdict;
  if (decision.area_kept) {
    verdict = "not tested: KEEPAREA";
    out.matched.clear();
  } else if (decision.kept_by != nullptr) {
    verdict = "kept by " + RuleRefText(*decision.kept_by);
    // Added after the kill rules that hit, so matched can hold both sides while the verdict names
    // the allow rule alone.
    out.matched.push_back(verdict);
  } else if (out.matched.empty()) {
    verdict = "no rule";
  } else if (!match.kludge && IsProtectedSender(message.from_name)) {
    // A kludge hit does not get here: it removes the message even when the sender is protected.
    verdict = "kept: protected sender, " + Joined(out.matched);
  } else {
    verdict = "removed: " + Joined(out.matched);
    out.removed = true;
  }

  // Decide may return an origin with neither address nor reason; only then is it worked out here.
  const MessageAddress origin = decision.origin.address || !decision.origin.how.empty()
                                    ? decision.origin
                                    : OriginOf(message, match.is_netmail, zones);
  size_t position = 0;
  const std::string origin_text =
      origin.address ? FtnAddressText(*origin.address) : "? (" + origin.how + ")";
  out.line = RightAlignNumber(static_cast<int32_t>(k), 4) + " | " +
             MailFieldText(AreaLabel(message, &position)) + " | " +
             MailFieldText(message.from_name) + " | " + origin_text + " | " +
             MailFieldText(message.subject) + " | " + verdict;
  return out;
}

}  // namespace js
