// The address and allow rules of a configuration, ready to decide a
// message together with the outcome of its kill rules (KillRules):
//   KILLADDR, KILLTOADDR   remove by origin or destination address;
//   KEEPFROM, KEEPADDR     keep a message whatever kill rule hit it (the
//                          decision names the rule that kept it);
//   KEEPAREA               echomail in such an area is not tested at all:
//                          it stays, and nothing is said about it.
// A message whose address cannot be made out matches no address rule.
// Masks are parsed when the rules are built; a bad one is left out and
// named in problems() with its line, as the configuration reader names
// lines it did not take.  Pure: no file or console access.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "config/config.h"
#include "config/config_reader.h"
#include "ftn/message_addresses.h"
#include "ftn/packed_message.h"
#include "rules/address_kill_rules.h"
#include "rules/allow_rules.h"
#include "rules/kill_rules.h"
#include "rules/rules.h"

namespace js {

// What the address and allow rules make of one message.
struct MessageDecision {
  bool remove = false;               // a kill rule of any kind hit, and no allow rule keeps it
  bool area_kept = false;            // a KEEPAREA area: not tested
  AddressKillMatch address;          // the address kill rules that hit
  const RuleRef* kept_by = nullptr;  // the KEEPFROM/KEEPADDR rule that kept it
  MessageAddress origin;             // where the message comes from, as far as known
  MessageAddress destination;
};

class MessageRules {
 public:
  // Reads the address and allow rules of config (which may go away
  // afterwards: the rules keep their own copies).  folding: the kill
  // rules of the same configuration, which must outlive this object;
  // with character sets KEEPFROM compares names as they fold them (a name
  // that is no valid text of the configuration's set is left out, named
  // in problems()).  Without folding, or without character sets, names
  // compare through the program's upper-case table.
  void Build(const Configuration& config, const KillRules* folding = nullptr);

  // Masks that do not parse, one problem each, in the order of the file.
  const std::vector<ConfigProblem>& problems() const { return problems_; }

  // True when there are KILLADDR or KILLTOADDR rules: every message must
  // be decided here, also one no other kill rule hit.
  bool HasAddressKills() const { return !kill_.empty(); }
  // True when there is no address or allow rule at all.
  bool empty() const {
    return kill_.empty() && allow_.empty() && areas_.empty() && folded_names_.empty();
  }

  // Decides one message.  kill: what the kill rule tables found (its
  // is_netmail and area_name tell the message's kind and area); zones:
  // those of the message's packet header.
  MessageDecision Decide(const PackedMessage& message, const MatchResult& kill,
                         PacketZones zones) const;

  // The KEEPFROM or KEEPADDR rule that keeps a message no kill rule hit
  // (one the flood rules would remove); nullptr when none does.
  const RuleRef* KeptBy(const PackedMessage& message, const MatchResult& kill,
                        PacketZones zones) const;

  const AddressKillRules& address_kills() const { return kill_; }

 private:
  AddressKillRules kill_;
  AllowRules allow_;  // KEEPFROM, KEEPADDR
  AllowRules areas_;  // KEEPAREA
  // KEEPFROM names folded in their sets (with character sets only); the
  // earliest rule of each name.
  const KillRules* folding_ = nullptr;
  std::vector<RuleRef> folded_refs_;
  std::unordered_map<std::u32string, size_t> folded_names_;
  std::vector<ConfigProblem> problems_;
};

}  // namespace js
