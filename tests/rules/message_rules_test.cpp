// The address and allow rules as a configuration makes them, deciding
// whole messages together with the kill rule tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config.h"
#include "config/config_reader.h"
#include "rules/kill_rules.h"
#include "rules/message_rules.h"
#include "testing/charset_text.h"

namespace js {
namespace {

Configuration Config(const std::vector<std::string>& lines) {
  Configuration config;
  BeginConfiguration({"*.*"}, &config);
  int line = 0;
  for (const std::string& text : lines) ApplyConfigurationLine(text, "/fido/", &config, ++line);
  return config;
}

// An AREA: line at the very start makes this echomail. The sender's address stands only in the
// MSGID kludge, since the header's origin fields are not set here. The serial 12345678 is appended
// to the msgid argument, so a kludge rule has to hold address and serial to match the whole line.
PackedMessage Echo(const std::string& area, const std::string& from, const std::string& msgid) {
  PackedMessage m;
  m.from_name = from;
  m.to_name = "All";
  m.subject = "Hello";
  m.text = "AREA:" + area + "\r\x01MSGID: " + msgid + " 12345678\rBuy now\r";
  m.text.push_back('\0');
  return m;
}

// Without an AREA: line this is netmail. The header gets net and node but no zone; the zones come
// from the PacketZones that the caller gives Decide. The destination is fixed at 5020/100, so a
// KILLTOADDR for 2:5020/100 hits whatever the sender is.
PackedMessage Net(const std::string& from, uint16_t net, uint16_t node) {
  PackedMessage m;
  m.from_name = from;
  m.to_name = "Sysop";
  m.subject = "Hello";
  m.header.orig_net = net;
  m.header.orig_node = node;
  m.header.dest_net = 5020;
  m.header.dest_node = 100;
  m.text = "Buy now\r";
  m.text.push_back('\0');
  return m;
}

// What a table row compares. The rule text stays empty when neither an address rule nor an allow
// rule is named, even if the kill tables removed the message.
struct Decided {
  bool remove;
  bool area_kept;
  std::string rule;  // the address rule that hit, or the allow rule that kept it
};

// Both rule sets are built from one configuration. The kill tables test the message first, and
// Decide then weighs their result against the address and allow rules. The rule sets die with this
// call, so the result carries rule texts instead of pointers.
Decided DecideWith(const Configuration& config, const PackedMessage& m) {
  KillRules kill;
  kill.Build(config);
  MessageRules rules;
  rules.Build(config);
  const MessageDecision d = rules.Decide(m, kill.Test(m), PacketZones{2, 2});
  std::string rule;
  // Later assignments overwrite earlier ones: a destination rule hides an origin rule, and an
  // allow rule hides both.
  if (d.address.origin_rule != nullptr) rule = RuleRefText(*d.address.origin_rule);
  if (d.address.destination_rule != nullptr) rule = RuleRefText(*d.address.destination_rule);
  if (d.kept_by != nullptr) rule = RuleRefText(*d.kept_by);
  return {d.remove, d.area_kept, rule};
}

// KILLTEXT hits every message here, so a row that is not removed shows an allow rule or KEEPAREA
// overriding a kill, and in a removed row only the rule text tells whether an address rule hit as
// well.
TEST(MessageRules, DecideWholeMessagesWithTheKillTables) {
  const Configuration config = Config({
      "KILLADDR B 2:5020/*",                    // 1
      "KILLTOADDR N 2:5020/100",                // 2
      "KILLFROM B Spammer",                     // 3
      "KILLKLUDGE B MSGID: 2:5030/1 12345678",  // 4
      "KEEPFROM Friend",                        // 5
      "KEEPADDR 2:5020/77",                     // 6
      "KEEPAREA LOCAL.*",                       // 7
      "KILLTEXT B Buy now",                     // 8 (every message holds it)
  });
  // A kept area sets area_kept and names no rule, while KEEPFROM and KEEPADDR leave area_kept
  // false and name their line.
  struct Case {
    const char* what;
    PackedMessage message;
    Decided expected;
  } cases[] = {
      {"echomail from a killed net",
       Echo("RU.TALK", "Somebody", "2:5020/1"),
       {true, false, "KILLADDR \"2:5020/*\" (line 1)"}},
      {"netmail to a killed destination",
       Net("Somebody", 1, 1),
       {true, false, "KILLTOADDR \"2:5020/100\" (line 2)"}},
      {"an allow name beats KILLADDR",
       Echo("RU.TALK", "friend", "2:5020/1"),
       {false, false, "KEEPFROM \"Friend\" (line 5)"}},
      {"an allow address beats KILLKLUDGE too",
       Echo("RU.TALK", "Spammer", "2:5020/77"),
       {false, false, "KEEPADDR \"2:5020/77\" (line 6)"}},
      {"a KEEPAREA area is not tested",
       Echo("local.chat", "Spammer", "2:5020/1"),
       {false, true, ""}},
      {"a kill table rule alone", Echo("RU.TALK", "Spammer", "1:1/1"), {true, false, ""}},
      {"an origin that cannot be made out matches no address rule",
       Echo("RU.TALK", "Somebody", "2:5020/99999"),
       {true, false, ""}},
  };
  for (const Case& c : cases) {
    // The checks below carry no message of their own, so this trace is what tells which row
    // failed.
    SCOPED_TRACE(c.what);
    const Decided d = DecideWith(config, c.message);
    EXPECT_EQ(d.remove, c.expected.remove);
    EXPECT_EQ(d.area_kept, c.expected.area_kept);
    EXPECT_EQ(d.rule, c.expected.rule);
  }
}

TEST(MessageRules, AddressRulesAloneRemoveWhatNoOtherRuleHits) {
  const Configuration config = Config({"KILLADDR E 2:5020/*", "KEEPADDR 2:5020/5"});
  EXPECT_TRUE(DecideWith(config, Echo("RU.TALK", "Somebody", "2:5020/1")).remove);
  EXPECT_FALSE(DecideWith(config, Echo("RU.TALK", "Somebody", "2:5020/5")).remove);
  EXPECT_FALSE(DecideWith(config, Echo("RU.TALK", "Somebody", "2:5030/1")).remove);
  // E: echomail only.
  EXPECT_FALSE(DecideWith(config, Net("Somebody", 5020, 1)).remove);
}

TEST(MessageRules, BadMasksAreLeftOutAndNamedWithTheirLine) {
  MessageRules rules;
  rules.Build(Config({"KEEPAREA ok.*", "KILLADDR B 2:5020", "KILLTOADDR N 2:*/5",
                      "KEEPADDR 70000:1/1", "KILLADDR B 2:5020/*"}));
  std::vector<int> lines;
  for (const ConfigProblem& p : rules.problems()) {
    lines.push_back(p.line);
    EXPECT_NE(p.why.find("rule left out"), std::string::npos) << p.why;
  }
  EXPECT_EQ(lines, (std::vector<int>{2, 3, 4}));
  EXPECT_TRUE(rules.HasAddressKills());
  EXPECT_TRUE(MessageRules().empty());
}

// With character sets KEEPFROM compares names as KILLFROM does: the rule
// read in the configuration's set, the sender in the message's.
TEST(MessageRules, KeepFromFoldsNamesInTheirCharacterSets) {
  const Configuration config = Config({"CHARSET CP866", "CONFIGCHARSET UTF-8", "KILLTEXT B pills",
                                       "KEEPFROM Иван Петров", "KEEPFROM \xff\xfe"});
  KillRules kill;
  kill.Build(config);
  MessageRules rules;
  // The kill tables go in as the second argument, so they are built first.
  rules.Build(config, &kill);
  ASSERT_EQ(rules.problems().size(), 1u);
  EXPECT_EQ(rules.problems()[0].line, 5);

  // The sender is upper case in CP866 and the rule mixed case in UTF-8, so they match only if both
  // the character set and the case are evened out.
  PackedMessage m =
      Echo("RU.TALK", *testing::InCharset(Charset::kCp866, "ИВАН ПЕТРОВ"), "2:5020/1");
  // Planted so that KILLTEXT hits; otherwise the message would stay without any help from
  // KEEPFROM.
  m.text.insert(m.text.find("Buy"), "pills ");
  const MessageDecision kept = rules.Decide(m, kill.Test(m), PacketZones{2, 2});
  EXPECT_FALSE(kept.remove);
  ASSERT_NE(kept.kept_by, nullptr);
  EXPECT_EQ(kept.kept_by->line, 4);
  // Same text and first name but another surname: the kill now stands, so it was the full name
  // that kept the message before.
  m.from_name = *testing::InCharset(Charset::kCp866, "Иван Сидоров");
  EXPECT_TRUE(rules.Decide(m, kill.Test(m), PacketZones{2, 2}).remove);
}

}  // namespace
}  // namespace js
