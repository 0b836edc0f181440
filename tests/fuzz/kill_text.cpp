// The KILLTEXT automaton against the plain search: for any rules and any
// text, the rules it finds are exactly those that SearchBufferNoCase finds
// when each admitted rule is searched on its own.
//
// Input: rule lines, an empty line, then the message text.  A rule line is
// its scope byte (N netmail, E echomail, anything else both) and its text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "fuzz/fuzz_check.h"
#include "rules/kill_text_matcher.h"
#include "support/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace js;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<TextRule> rules;
  while (!input.empty() && rules.size() < kKillTextCapacity) {
    const size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    if (line.empty()) break;
    const RuleScope scope = line[0] == 'N'   ? kScopeNetmail
                            : line[0] == 'E' ? kScopeEchomail
                                             : kScopeBoth;
    rules.push_back({scope, Cut(UpCaseText(line.substr(1)), kTextRuleMax)});
  }
  const auto* text = reinterpret_cast<const uint8_t*>(input.data());

  KillTextMatcher matcher;
  matcher.Build(rules);
  std::vector<int> found;
  for (bool is_netmail : {true, false}) {
    std::vector<int> expected;
    for (size_t i = 0; i < rules.size(); ++i) {
      const RuleScope scope = rules[i].scope;
      if (scope != kScopeBoth && scope != (is_netmail ? kScopeNetmail : kScopeEchomail)) continue;
      const std::string& rule = rules[i].text;
      if (SearchBufferNoCase(text, input.size(), reinterpret_cast<const uint8_t*>(rule.data()),
                             rule.size()) != kNotFound)
        expected.push_back(static_cast<int>(i));
    }
    matcher.AllMatches(text, input.size(), is_netmail, &found);
    FUZZ_CHECK(found == expected, "every rule the plain search finds, and no other");
    FUZZ_CHECK(matcher.LastMatch(text, input.size(), is_netmail) ==
                   (expected.empty() ? -1 : expected.back()),
               "the last rule the plain search finds");
  }
  return 0;
}
