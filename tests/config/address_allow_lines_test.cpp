// The lines of the address and allow rules, the return settings and the
// system's other addresses: what each keeps, and what is dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config.h"
#include "config/config_reader.h"

namespace js {
namespace {

Configuration Parse(const std::vector<std::string>& lines, ConfigProblems* problems = nullptr) {
  Configuration config;
  BeginConfiguration({"*.*"}, &config);
  for (const std::string& line : lines) {
    ConfigProblems found = ApplyConfigurationLine(line, "/fido/", &config, 7);
    if (problems != nullptr) problems->insert(problems->end(), found.begin(), found.end());
  }
  return config;
}

struct LineCase {
  std::string line;
  std::vector<TextRule> Configuration::*table;
  RuleScope scope;
  std::string text;     // as stored (upper case)
  std::string written;  // as written
};

TEST(AddressAllowLines, EachKeywordFillsItsTableWithTextAsWrittenAndLine) {
  const std::vector<LineCase> cases = {
      {"KILLADDR N 2:5020/*", &Configuration::kill_addr, kScopeNetmail, "2:5020/*", "2:5020/*"},
      {"killaddr e 1:*@fidonet", &Configuration::kill_addr, kScopeEchomail, "1:*@FIDONET",
       "1:*@fidonet"},
      {"KILLTOADDR B 2:5020/1234.*", &Configuration::kill_to_addr, kScopeBoth, "2:5020/1234.*",
       "2:5020/1234.*"},
      {"KEEPFROM  John  Doe ", &Configuration::keep_from, kScopeBoth, "JOHN  DOE", "John  Doe"},
      {"KEEPADDR 2:5020/1234", &Configuration::keep_addr, kScopeBoth, "2:5020/1234", "2:5020/1234"},
      {"KeepArea ru.*", &Configuration::keep_area, kScopeBoth, "RU.*", "ru.*"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    const Configuration config = Parse({c.line});
    ASSERT_EQ((config.*c.table).size(), 1u);
    const TextRule& rule = (config.*c.table)[0];
    EXPECT_EQ(rule.scope, c.scope);
    EXPECT_EQ(rule.text, c.text);
    EXPECT_EQ(rule.written, c.written);
    EXPECT_EQ(rule.line, 7);
  }
}

TEST(AddressAllowLines, LinesWithoutTextAreDroppedAndSaySo) {
  for (const std::string line :
       {"KILLADDR N", "KILLTOADDR", "KEEPFROM", "KEEPADDR   ", "KEEPAREA"}) {
    SCOPED_TRACE(line);
    ConfigProblems problems;
    const Configuration config = Parse({line}, &problems);
    EXPECT_TRUE(config.kill_addr.empty() && config.kill_to_addr.empty() &&
                config.keep_from.empty() && config.keep_addr.empty() && config.keep_area.empty());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("without text: line dropped"), std::string::npos) << problems[0];
  }
}

TEST(AddressAllowLines, ReturnSettings) {
  EXPECT_EQ(Parse({}).return_limit, 3);
  EXPECT_FALSE(Parse({}).return_headers);
  const Configuration c = Parse({"RETURNLIMIT 10", "RETURNHEADERS"});
  EXPECT_EQ(c.return_limit, 10);
  EXPECT_TRUE(c.return_headers);
  ConfigProblems problems;
  EXPECT_EQ(Parse({"RETURNLIMIT many"}, &problems).return_limit, 3);
  EXPECT_EQ(problems.size(), 1u);
}

TEST(AddressAllowLines, EveryAddressAndAkaIsAnAddressOfThisSystem) {
  const Configuration c = Parse(
      {"ADDRESS 2:5020/100", "AKA 2:5020/100.1", "AKA 44.0", "ADDRESS 1:2/3@fidonet", "AKA 2:5/6"});
  EXPECT_EQ(c.own_address, (FtnAddress{1, 2, 3, 0}));
  const std::vector<FtnAddress> expected = {
      {2, 5020, 100, 0}, {2, 5020, 100, 1}, {2, 5020, 44, 0}, {1, 2, 3, 0}, {2, 5, 6, 0}};
  EXPECT_EQ(c.own_addresses, expected);
  // A second configuration read starts without them.
  Configuration again = c;
  BeginConfiguration({"*.*"}, &again);
  EXPECT_TRUE(again.own_addresses.empty());
  EXPECT_TRUE(Parse({}).own_addresses.empty());
}

}  // namespace
}  // namespace js
