// The KILLTEXT automaton against the plain search: for any rules and any
// text, the rules it finds are exactly those found by searching for each
// admitted rule on its own, in the text folded the same way.
//
// Input: byte 0 picks how texts are compared: with bit 7 clear through the
// program's upper-case table (SearchBufferNoCase is the plain search);
// with it set in character set (byte 0 & 0x3F) % 15, each character in
// Unicode upper case (CharsetCodec::Folded is the plain fold).  Bit 6 set
// shrinks the automaton's dense table to 16 times byte 1 bytes, so most
// states run on their sparse edges.  Then (after byte 1 when bit 6 is set)
// rule lines, an empty line, and the message text.  A rule line is its
// scope byte (N netmail, E echomail, anything else both) and its text,
// read in the same set.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "fuzz/fuzz_check.h"
#include "rules/kill_text_matcher.h"
#include "support/charset.h"
#include "support/text_layout.h"
#include "support/unicode_case.h"
#include "support/upper_case.h"
#include "testing/buffer_search.h"

namespace {

using namespace js;

bool Admitted(RuleScope scope, bool is_netmail) {
  return scope == kScopeBoth || scope == (is_netmail ? kScopeNetmail : kScopeEchomail);
}

struct RuleLine {
  RuleScope scope;
  std::string_view text;
};

// Splits the rule lines off *input, leaving the text.
std::vector<RuleLine> TakeRules(std::string_view* input) {
  std::vector<RuleLine> rules;
  while (!input->empty() && rules.size() < kKillTextCapacity) {
    const size_t end = input->find('\n');
    const std::string_view line = input->substr(0, end);
    input->remove_prefix(end == std::string_view::npos ? input->size() : end + 1);
    if (line.empty()) break;
    const RuleScope scope = line[0] == 'N'   ? kScopeNetmail
                            : line[0] == 'E' ? kScopeEchomail
                                             : kScopeBoth;
    rules.push_back({scope, line.substr(1)});
  }
  return rules;
}

// Both message kinds: the automaton's answers equal the expected ones.
template <typename Expected>
void Compare(const KillTextMatcher& matcher, const KillTextMatcher::Coding& coding,
             std::string_view text, Expected&& expected_for) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  std::vector<int> found;
  for (bool is_netmail : {true, false}) {
    const std::vector<int> expected = expected_for(is_netmail);
    matcher.AllMatches(coding, bytes, text.size(), is_netmail, &found);
    FUZZ_CHECK(found == expected, "every rule the plain search finds, and no other");
    FUZZ_CHECK(matcher.LastMatch(coding, bytes, text.size(), is_netmail) ==
                   (expected.empty() ? -1 : expected.back()),
               "the last rule the plain search finds");
  }
}

void ByteTable(const std::vector<RuleLine>& lines, std::string_view text, size_t budget) {
  std::vector<TextRule> rules;
  for (const RuleLine& line : lines)
    rules.push_back({line.scope, Cut(UpCaseText(line.text), kTextRuleMax)});
  KillTextMatcher matcher;
  matcher.set_dense_budget(budget);
  matcher.Build(rules);
  Compare(matcher, matcher.ByteCoding(), text, [&](bool is_netmail) {
    std::vector<int> expected;
    for (size_t i = 0; i < rules.size(); ++i) {
      const std::string& rule = rules[i].text;
      if (Admitted(rules[i].scope, is_netmail) &&
          testing::SearchBufferNoCase(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                      reinterpret_cast<const uint8_t*>(rule.data()),
                                      rule.size()) != testing::kNotFound)
        expected.push_back(static_cast<int>(i));
    }
    return expected;
  });
}

const CharsetCodec* Codec(Charset set) {
  static std::array<std::optional<CharsetCodec>, kCharsetCount> codecs;
  std::optional<CharsetCodec>& codec = codecs[static_cast<size_t>(set)];
  if (!codec) codec = CharsetCodec::Load(set);
  return codec ? &*codec : nullptr;
}

void Characters(Charset set, const std::vector<RuleLine>& lines, std::string_view text,
                size_t budget) {
  const CharsetCodec* codec = Codec(set);
  if (codec == nullptr) return;  // iconv lacks the set here
  std::vector<SymbolRule> rules;
  for (const RuleLine& line : lines) {
    // Rules hold characters only (a configuration drops rules that are no
    // valid text), at most 60.
    std::u32string folded = codec->Folded(line.text);
    std::erase_if(folded, [](char32_t c) { return c >= kNotACharacter; });
    rules.push_back({line.scope, folded.substr(0, kTextRuleMax)});
  }
  KillTextMatcher matcher;
  matcher.set_dense_budget(budget);
  matcher.Build(rules);
  const std::u32string folded_text = codec->Folded(text);
  Compare(matcher, matcher.CodingFor(*codec), text, [&](bool is_netmail) {
    std::vector<int> expected;
    for (size_t i = 0; i < rules.size(); ++i) {
      if (Admitted(rules[i].scope, is_netmail) && !rules[i].text.empty() &&
          folded_text.find(rules[i].text) != std::u32string::npos)
        expected.push_back(static_cast<int>(i));
    }
    return expected;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool small_table = (data[0] & 0x40) != 0;
  if (small_table && size < 2) return 0;
  const size_t budget = small_table ? size_t{16} * data[1] : KillTextMatcher::kDenseBudgetBytes;
  const size_t skip = small_table ? 2 : 1;
  std::string_view input(reinterpret_cast<const char*>(data + skip), size - skip);
  const std::vector<RuleLine> rules = TakeRules(&input);
  if ((data[0] & 0x80) == 0) {
    ByteTable(rules, input, budget);
  } else {
    Characters(static_cast<Charset>((data[0] & 0x3F) % kCharsetCount), rules, input, budget);
  }
  return 0;
}
