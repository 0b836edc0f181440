// Address kill rules, allow rules and the verdict they give together.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ftn/ftn_address.h"
#include "ftn/message_addresses.h"
#include "rules/address_kill_rules.h"
#include "rules/allow_rules.h"
#include "rules/rules.h"

namespace js {
namespace {

// The tests tell rules apart by line number alone, so the written text may stay empty. Lines given
// here start at 1, because LineOf uses 0 for "no rule".
RuleRef Ref(int line, std::string written = "") {
  return RuleRef{line, std::move(written)};
}

// Folding a null result into 0 lets one integer column in a table expect either a certain rule or
// no match at all.
int LineOf(const RuleRef* rule) {
  return rule == nullptr ? 0 : rule->line;
}

// The winner is the matching rule with the lowest line number, not the most specific one and not
// the first one added. The lines are therefore given out of order on purpose.
TEST(AddressRuleIndex, FindsTheEarliestMatchingRuleOfEveryForm) {
  AddressRuleIndex index;
  ASSERT_TRUE(index.Add(kScopeBoth, "2:5020/1234.5", Ref(10)).ok());
  ASSERT_TRUE(index.Add(kScopeBoth, "2:5020/1234.*", Ref(20)).ok());
  ASSERT_TRUE(index.Add(kScopeBoth, "2:5020/*", Ref(30)).ok());
  ASSERT_TRUE(index.Add(kScopeBoth, "2:*", Ref(40)).ok());
  ASSERT_TRUE(index.Add(kScopeNetmail, "*", Ref(50)).ok());
  ASSERT_TRUE(index.Add(kScopeEchomail, "1:1/1", Ref(5)).ok());
  ASSERT_TRUE(index.Add(kScopeBoth, "2:5020/1234.5", Ref(60)).ok());  // later duplicate
  ASSERT_TRUE(index.Add(kScopeBoth, "2:5020/7", Ref(1)).ok());
  // A net with neither a node nor a star is refused and leaves nothing behind: the eight accepted
  // rules above are all that size() counts.
  EXPECT_FALSE(index.Add(kScopeBoth, "2:5020", Ref(70)).ok());
  EXPECT_EQ(index.size(), 8u);

  // A line of 0 expects no match. Point 0 belongs to "1234.*", which is why 2:5020/1234 gives 20
  // and not 30.
  struct Case {
    FtnAddress address;
    bool netmail;
    int line;
  } cases[] = {
      {{2, 5020, 1234, 5}, true, 10},  {{2, 5020, 1234, 6}, true, 20},
      {{2, 5020, 1234, 0}, false, 20}, {{2, 5020, 99, 0}, false, 30},
      {{2, 5020, 7, 0}, false, 1},     {{2, 5020, 7, 1}, false, 30},
      {{2, 1, 1, 0}, false, 40},       {{1, 1, 1, 0}, false, 5},
      {{1, 1, 1, 0}, true, 50},        {{3, 1, 1, 0}, true, 50},
      {{3, 1, 1, 0}, false, 0},  // "*" is for netmail only
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LineOf(index.Find(c.address, c.netmail)), c.line)
        << FtnAddressText(c.address) << (c.netmail ? " netmail" : " echomail");
  }
}

// Rule lines follow (net - 1) * 100 + node, so 2:1000/100 must be found at 99900 + 100 = 100000,
// and the net rule added after the loops gets 100001.
TEST(AddressRuleIndex, HundredThousandRulesStillFindTheirOwn) {
  AddressRuleIndex index;
  int line = 0;
  for (uint16_t net = 1; net <= 1000; ++net) {
    for (uint16_t node = 1; node <= 100; ++node) {
      index.Add(kScopeBoth, AddressMask{MaskForm::kExact, {2, net, node, 0}}, Ref(++line));
    }
  }
  // Net 5000 lies outside the loops' 1 to 1000, so no exact rule can answer for it.
  index.Add(kScopeBoth, AddressMask{MaskForm::kNet, {2, 5000, 0, 0}}, Ref(++line));
  EXPECT_EQ(LineOf(index.Find({2, 1, 1, 0}, true)), 1);
  EXPECT_EQ(LineOf(index.Find({2, 1000, 100, 0}, false)), 100000);
  EXPECT_EQ(LineOf(index.Find({2, 1000, 100, 1}, false)), 0);
  EXPECT_EQ(LineOf(index.Find({2, 5000, 3, 0}, false)), 100001);
  EXPECT_EQ(LineOf(index.Find({2, 1001, 1, 0}, false)), 0);
}

// Origin and destination rules are matched separately, and one Test call reports both hits side by
// side.
TEST(AddressKillRules, OriginAndDestinationRules) {
  AddressKillRules rules;
  ASSERT_TRUE(rules.AddKillAddr(kScopeBoth, "2:5020/*", Ref(1)).ok());
  ASSERT_TRUE(rules.AddKillToAddr(kScopeBoth, "1:*", Ref(2)).ok());
  // The friendly address shares zone 2 with the origin rule but not its net, and its zone differs
  // from the destination rule's, so neither may hit it.
  const FtnAddress spammer{2, 5020, 9, 0}, victim{1, 2, 3, 0}, friendly{2, 450, 1, 0};

  AddressKillMatch m = rules.Test(spammer, victim, true);
  EXPECT_EQ(LineOf(m.origin_rule), 1);
  EXPECT_EQ(LineOf(m.destination_rule), 2);
  m = rules.Test(friendly, friendly, true);
  EXPECT_FALSE(m.any());
  // An unknown origin is never hit; echomail has no destination.
  m = rules.Test(std::nullopt, std::nullopt, true);
  EXPECT_FALSE(m.any());
  // The same victim hit rule 2 above as netmail. Only the flag differs for the destination here,
  // and it outweighs the rule's own kScopeBoth.
  m = rules.Test(friendly, victim, false);
  EXPECT_FALSE(m.any());
}

// "John" and "John Doe Jr" check that neither a shorter nor a longer name passes for the rule's
// name, and an empty sender matches no rule.
TEST(AllowRules, KeepFromIsWholeNameEqualityInAnyCase) {
  AllowRules rules;
  rules.AddKeepFrom("John Doe", Ref(3));
  rules.AddKeepFrom(std::string(40, 'x'), Ref(4));  // cut to 35 like the kill name rules
  struct Case {
    std::string from;
    int line;
  } cases[] = {{"JOHN DOE", 3}, {"john doe", 3}, {"John Doe Jr", 0},
               {"John", 0},     {"", 0},         {std::string(35, 'X'), 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(LineOf(rules.Find({.from_name = c.from})), c.line) << c.from;
  }
}

// When several masks fit, the lowest line wins: NET1 fits both "NET?" and "NET1*" and gives 4,
// while NET12 fits only the second and gives 9. A star may stand for nothing, as "R50." and "ABC"
// show.
TEST(AllowRules, KeepAreaMasksMatchWholeAreaNamesInAnyCase) {
  AllowRules rules;
  ASSERT_TRUE(rules.AddKeepArea("fido.local", Ref(1)).ok());  // exact
  ASSERT_TRUE(rules.AddKeepArea("R50.*", Ref(2)).ok());       // prefix
  ASSERT_TRUE(rules.AddKeepArea("*.SYSOP", Ref(3)).ok());     // other wildcards
  ASSERT_TRUE(rules.AddKeepArea("NET?", Ref(4)).ok());
  ASSERT_TRUE(rules.AddKeepArea("A*B*C", Ref(5)).ok());
  ASSERT_TRUE(rules.AddKeepArea("NET1*", Ref(9)).ok());  // a prefix of another length
  // An empty mask and a mask with a space are reported as errors when added, so they never become
  // rules that Find could return.
  EXPECT_FALSE(rules.AddKeepArea("", Ref(6)).ok());
  EXPECT_FALSE(rules.AddKeepArea("TWO WORDS", Ref(7)).ok());
  struct Case {
    std::string area;
    int line;
  } cases[] = {
      {"FIDO.LOCAL", 1}, {"Fido.Local", 1}, {"FIDO.LOCAL2", 0}, {"FIDO", 0},
      {"r50.sysop", 2},  {"R50.", 2},       {"R50", 0},         {"XR50.A", 0},
      {"RU.SYSOP", 3},   {".SYSOP", 3},     {"RU.SYSOPS", 0},   {"NET1", 4},
      {"NET", 0},        {"NET12", 9},      {"ABC", 5},         {"AXXBYYC", 5},
      {"AXXBYYCD", 0},   {"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LineOf(rules.Find({.is_netmail = false, .area = c.area})), c.line) << c.area;
  }
  // Netmail has no area, whatever its text says.
  EXPECT_EQ(LineOf(rules.Find({.is_netmail = true, .area = "FIDO.LOCAL"})), 0);
}

// Every kind of kill rule against every kind of allow rule: the allow rule
// keeps the message and is named; without it the message is removed.
TEST(DecideMessage, AllowRulesBeatEveryKindOfKillRule) {
  const FtnAddress origin{2, 5020, 1234, 0}, destination{2, 450, 7, 0};
  // kNone still adds an allow rule, one that doesn't match. It checks that the mere presence of
  // allow rules keeps nothing.
  enum Kill { kFrom, kTo, kSubject, kArea, kKludge, kText, kAddr, kToAddr };
  enum Keep { kNone, kKeepFrom, kKeepAddr, kKeepArea };
  struct KillKind {
    Kill kill;
    bool netmail;
  } kills[] = {{kFrom, false},  {kTo, true},    {kSubject, false}, {kArea, false},
               {kKludge, true}, {kText, false}, {kAddr, false},    {kToAddr, true}};

  for (const KillKind& k : kills) {
    for (Keep keep : {kNone, kKeepFrom, kKeepAddr, kKeepArea}) {
      // Three of the eight kill kinds use netmail, so 32 - 3 = 29 combinations are run.
      if (keep == kKeepArea && k.netmail) continue;  // netmail has no area
      SCOPED_TRACE(testing::Message() << "kill " << k.kill << " keep " << keep);
      PackedMessage m;
      m.from_name = "Spam King";
      m.to_name = "All";
      m.subject = "Cheap stuff";
      m.header.orig_net = origin.net;
      m.header.orig_node = origin.node;
      m.header.dest_net = destination.net;
      m.header.dest_node = destination.node;
      // The AREA line is what makes the message echomail. The closing NUL is added as a char
      // because a NUL inside a literal would end the conversion to std::string. The \x01 escape
      // stops before "MSGID" only because M is no hex digit.
      m.text = std::string(k.netmail ? "" : "AREA:FIDO.TEST\r") +
               "\x01MSGID: 2:5020/1234 1\rBuy viagra\r" + '\0';

      Configuration config;
      AddressKillRules address_rules;
      // Exactly one kill rule exists per round, so a removal can be put down to that kind alone.
      switch (k.kill) {
        case kFrom:
          config.kill_from = {{kScopeBoth, "SPAM KING"}};
          break;
        case kTo:
          config.kill_to = {{kScopeBoth, "ALL"}};
          break;
        case kSubject:
          config.kill_subject = {{kScopeBoth, "CHEAP STUFF"}};
          break;
        case kArea:
          config.area_kill = {{"FIDO.TEST", "SPAM KING"}};
          break;
        case kKludge:
          config.kill_kludge = {{kScopeBoth, "MSGID: 2:5020/1234 1"}};
          break;
        case kText:
          config.kill_text = {{kScopeBoth, "VIAGRA"}};
          break;
        case kAddr:
          ASSERT_TRUE(address_rules.AddKillAddr(kScopeBoth, "2:5020/*", Ref(1)).ok());
          break;
        case kToAddr:
          ASSERT_TRUE(address_rules.AddKillToAddr(kScopeNetmail, "2:450/7", Ref(1)).ok());
          break;
      }
      AllowRules allow;
      switch (keep) {
        case kNone:
          allow.AddKeepFrom("Somebody Else", Ref(8));
          break;
        case kKeepFrom:
          allow.AddKeepFrom("spam king", Ref(9));
          break;
        case kKeepAddr:
          ASSERT_TRUE(allow.AddKeepAddr("2:5020/1234.*", Ref(9)).ok());
          break;
        case kKeepArea:
          ASSERT_TRUE(allow.AddKeepArea("fido.*", Ref(9)).ok());
          break;
      }

      KillTextMatcher matcher;
      matcher.Build(config.kill_text);
      // TestMessage covers the rules held in the configuration and also finds whether this is
      // netmail. The address steps below need that flag, so it has to run first.
      const MatchResult kill = TestMessage(config, matcher, m);
      ASSERT_EQ(kill.is_netmail, k.netmail);
      const MessageAddress from = OriginOf(m, kill.is_netmail, {2, 2});
      const MessageAddress to = DestinationOf(m, kill.is_netmail, {2, 2});
      ASSERT_EQ(from.address, origin);
      const AddressKillMatch address_kill =
          address_rules.Test(from.address, to.address, kill.is_netmail);
      // Without this check the keep rounds would pass even if the kill rule hit nothing, since
      // such a message is not removed either.
      ASSERT_TRUE(kill.any() || address_kill.any());

      // The area name comes from the kill result. In the kAddr round no configuration rule hits,
      // yet KEEPAREA must still match, so the name has to be filled in without a hit.
      const RuleRef* allowed = allow.Find({.from_name = m.from_name,
                                           .origin = from.address,
                                           .is_netmail = kill.is_netmail,
                                           .area = kill.area_name});
      const RuleVerdict verdict = DecideMessage(kill, address_kill, allowed);
      EXPECT_EQ(verdict.remove, keep == kNone);
      EXPECT_EQ(LineOf(verdict.kept_by), keep == kNone ? 0 : 9);
    }
  }
}

// An allow rule is named only when it overrules a kill. With nothing to overrule, kept_by stays
// null although a matching rule was passed in.
TEST(DecideMessage, AnAllowRuleAloneRemovesNothingAndNamesNothing) {
  const RuleRef keep = Ref(4);
  const RuleVerdict verdict = DecideMessage(MatchResult{}, AddressKillMatch{}, &keep);
  EXPECT_FALSE(verdict.remove);
  EXPECT_EQ(verdict.kept_by, nullptr);
}

}  // namespace
}  // namespace js
