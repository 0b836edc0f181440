// The kill rule tests of one message, shared by the two ways rules are
// compared: bytes through the program's upper-case table (a configuration
// without character sets), or characters folded in the message's own set.
// Internal to src/rules.
#pragma once

#include <string>
#include <string_view>

#include "config/config.h"
#include "ftn/packed_message.h"
#include "rules/rules.h"

namespace js::rule_evaluation {

inline bool Admits(RuleScope scope, bool is_netmail) {
  return scope == kScopeBoth || scope == (is_netmail ? kScopeNetmail : kScopeEchomail);
}

// Echomail begins with "AREA:" or 0x01 "AREA" in any case (through the
// program's table, whatever the message's set: the kind of a message is
// its structure, and the removal block finds its area the same way).
bool StartsWithAreaLine(const std::string& text);

// The area as written: the bytes behind the first five up to the end of
// the first line, at most 60.  *position receives the offset where the
// collection stopped.
std::string AreaAsWritten(const std::string& text, size_t* position);

// Tables supplies the rules and the fold: Fold(field) gives the key a rule
// text is compared with (rules hold keys already folded), UpperBytes(text)
// the upper-cased bytes MatchResult::area_name shows, KillText(text, net)
// the index of the last KILLTEXT rule found (-1: none) and ShownText(i)
// the text MatchResult::matched_text shows for it.
template <class Tables>
MatchResult Evaluate(const Tables& tables, const PackedMessage& message) {
  MatchResult result;
  const std::string& text = message.text;
  size_t position = 0;
  std::string area_written;
  if (StartsWithAreaLine(text)) {
    result.is_netmail = false;
    area_written = AreaAsWritten(text, &position);
    result.area_name = tables.UpperBytes(area_written);
  }
  const bool net = result.is_netmail;

  const auto from = tables.Fold(message.from_name);
  if (!net) {
    const auto area = tables.Fold(area_written);
    for (const auto& rule : tables.area_kill()) {
      if (from == rule.sender && area == rule.area) result.area = true;
    }
  }
  for (const auto& rule : tables.kill_from()) {
    if (Admits(rule.scope, net) && from == rule.text) result.from = true;
  }
  const auto to = tables.Fold(message.to_name);
  for (const auto& rule : tables.kill_to()) {
    if (Admits(rule.scope, net) && to == rule.text) result.to = true;
  }
  const auto subject = tables.Fold(message.subject);
  for (const auto& rule : tables.kill_subject()) {
    if (Admits(rule.scope, net) && subject == rule.text) result.subject = true;
  }

  if (!tables.kill_kludge().empty()) {
    std::string line;
    while (!result.kludge && NextKludgeLine(text, &position, &line)) {
      const auto folded = tables.Fold(line);
      for (const auto& rule : tables.kill_kludge()) {
        if (Admits(rule.scope, net) && folded == rule.text) result.kludge = true;
      }
      if (result.kludge) result.matched_kludge = line;
    }
  }

  const int last = tables.KillText(text, net);
  if (last >= 0) {
    result.text = true;
    result.matched_text = tables.ShownText(last);
  }
  return result;
}

}  // namespace js::rule_evaluation
