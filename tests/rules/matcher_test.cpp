// The KILLTEXT automaton must give exactly what searching every admitted
// rule on its own with SearchBufferNoCase gives.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rules/kill_text_matcher.h"
#include "support/upper_case.h"
#include "testing/buffer_search.h"

namespace js {
namespace {

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

bool Admitted(RuleScope scope, bool is_netmail) {
  return scope == kScopeBoth || scope == (is_netmail ? kScopeNetmail : kScopeEchomail);
}

// The plain loop: every admitted rule searched on its own.
std::vector<int> Reference(const std::vector<TextRule>& rules, const std::string& text,
                           bool is_netmail) {
  std::vector<int> found;
  for (size_t i = 0; i < rules.size(); ++i) {
    if (!Admitted(rules[i].scope, is_netmail)) continue;
    if (testing::SearchBufferNoCase(Bytes(text), text.size(), Bytes(rules[i].text),
                                    rules[i].text.size()) != testing::kNotFound) {
      found.push_back(static_cast<int>(i));
    }
  }
  return found;
}

void ExpectSameAsReference(const KillTextMatcher& matcher, const std::vector<TextRule>& rules,
                           const std::string& text, const std::string& what) {
  for (bool net : {true, false}) {
    std::vector<int> expected = Reference(rules, text, net);
    std::vector<int> all;
    matcher.AllMatches(Bytes(text), text.size(), net, &all);
    ASSERT_EQ(all, expected) << what << (net ? " netmail" : " echomail");
    ASSERT_EQ(matcher.LastMatch(Bytes(text), text.size(), net),
              expected.empty() ? -1 : expected.back())
        << what << (net ? " netmail" : " echomail");
  }
}

TextRule Rule(std::string text, RuleScope scope = kScopeBoth) { return TextRule{scope, std::move(text)}; }

TEST(KillTextMatcher, FoldsAndScopesLikeThePlainSearch) {
  const std::vector<TextRule> rules = {
      Rule("FREE MONEY"),          // 0
      Rule(""),                    // 1: never matches
      Rule("CAF\x82"),             // 2: national letter in the rule (folds to E)
      Rule("\x8E" "RGER"),         // 3: A umlaut, upper case
      Rule("MONEY", kScopeEchomail),  // 4: suffix of rule 0
      Rule("FREE", kScopeNetmail),    // 5: prefix of rule 0
      Rule("FREE MONEY"),          // 6: duplicate of rule 0
      Rule("\x9A"),                // 7: single byte
  };
  KillTextMatcher matcher;
  matcher.Build(rules);
  struct Case {
    std::string text;
    int last_netmail, last_echomail;
  } cases[] = {
      {"", -1, -1},
      {"nothing here\r", -1, -1},
      {"get free money now\r", 6, 6},
      {"free mone", 5, -1},
      {"at the cafe\r", 2, 2},       // e folds like the rule's 130
      {"at the CAF\x90\r", -1, -1},  // 144 stays 144, not E
      {"\x84rger", 3, 3},            // lower-case a umlaut (132) folds to 142
      {"\x81", 7, 7},                // 129 folds to 154
      {"MONEY", -1, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matcher.LastMatch(Bytes(c.text), c.text.size(), true), c.last_netmail) << c.text;
    EXPECT_EQ(matcher.LastMatch(Bytes(c.text), c.text.size(), false), c.last_echomail) << c.text;
    ExpectSameAsReference(matcher, rules, c.text, c.text);
  }
}

TEST(KillTextMatcher, UnbuiltOrEmptyTableMatchesNothing) {
  const std::string text = "anything at all";
  KillTextMatcher unbuilt;
  EXPECT_EQ(unbuilt.LastMatch(Bytes(text), text.size(), true), -1);
  KillTextMatcher empty_rules;
  empty_rules.Build({Rule(""), Rule("", kScopeNetmail)});
  EXPECT_EQ(empty_rules.LastMatch(Bytes(text), text.size(), true), -1);
  // A rebuild replaces the earlier rules.
  KillTextMatcher rebuilt;
  rebuilt.Build({Rule("ANYTHING")});
  rebuilt.Build({Rule("OTHER")});
  EXPECT_EQ(rebuilt.LastMatch(Bytes(text), text.size(), true), -1);
}

// Long texts are scanned in overlapping parts: a rule must be found at
// every offset, across every cut, and a near miss nowhere.
TEST(KillTextMatcher, FindsARuleAtEveryOffsetOfALongText) {
  KillTextMatcher matcher;
  matcher.Build({Rule("SHORT"), Rule("NEEDLE IN A HAYSTACK")});
  const std::string needle = "needle in a haystack";
  for (size_t length : {300u, 301u, 302u, 1000u}) {
    std::string text(length, 'h');
    for (size_t at = 0; at + needle.size() <= length; ++at) {
      std::string t = text;
      t.replace(at, needle.size(), needle);
      ASSERT_EQ(matcher.LastMatch(Bytes(t), t.size(), true), 1) << length << " at " << at;
      t[at + needle.size() - 1] = 'x';
      ASSERT_EQ(matcher.LastMatch(Bytes(t), t.size(), true), -1) << length << " at " << at;
    }
  }
}

// Random rule sets and texts, seeded.  The texts carry planted rule texts
// with their letters put back into random raw forms of the same fold, so
// national lower-case letters and mixed case are exercised.
class RandomCorpus {
 public:
  explicit RandomCorpus(uint32_t seed) : rng_(seed) {
    const UpperCaseTable& upper = DefaultUpperCase();
    for (unsigned b = 0; b < 256; ++b) raw_forms_[upper.Map(static_cast<unsigned char>(b))].push_back(static_cast<char>(b));
  }

  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

  std::string Word(const std::string& alphabet, size_t min_len, size_t max_len) {
    std::string w(min_len + Pick(max_len - min_len + 1), ' ');
    for (char& c : w) c = alphabet[Pick(alphabet.size())];
    return w;
  }

  std::vector<TextRule> Rules(const std::string& alphabet, size_t count, size_t max_len) {
    std::vector<TextRule> rules;
    for (size_t i = 0; i < count; ++i) {
      std::string text;
      size_t kind = Pick(10);
      if (!rules.empty() && kind == 0) {
        text = rules[Pick(rules.size())].text;  // duplicate
      } else if (!rules.empty() && kind <= 2) {
        const std::string& other = rules[Pick(rules.size())].text;  // prefix or suffix
        size_t cut = other.empty() ? 0 : Pick(other.size());
        text = kind == 1 ? other.substr(0, other.size() - cut) : other.substr(cut);
      } else if (kind == 3 && Pick(4) == 0) {
        text = "";
      } else {
        text = Word(alphabet, 1, max_len);
      }
      rules.push_back(Rule(UpCaseText(text), static_cast<RuleScope>(Pick(3))));
    }
    return rules;
  }

  std::string Text(const std::vector<TextRule>& rules, const std::string& alphabet, size_t max_len) {
    std::string text;
    size_t target = Pick(max_len + 1);
    while (text.size() < target) {
      if (!rules.empty() && Pick(3) == 0) {
        for (char c : rules[Pick(rules.size())].text) {
          const std::string& forms = raw_forms_[static_cast<unsigned char>(c)];
          text += forms.empty() ? c : forms[Pick(forms.size())];
        }
      } else {
        text += Word(alphabet, 1, 6);
      }
    }
    return text;
  }

 private:
  std::mt19937 rng_;
  std::string raw_forms_[256];
};

TEST(KillTextMatcher, AgreesWithThePlainSearchOnRandomRuleSets) {
  RandomCorpus corpus(20240229);
  // Small alphabets force overlaps; the national bytes include lower-case
  // forms (129-165) and bytes outside the fold table (166-175).
  const std::string alphabets[] = {
      "AB",
      "abAB\x84\x8E",
      "ABCab \r\x01",
      "EeIi\x82\x88\x89\x8A\x90\x91\x92\xA4\xA5\xA6\xA7",
      "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ\x80\x81\x82\x83\xA0\xA1\xAE\xAF\xE0\xEF",
  };
  int cases = 0;
  for (int round = 0; round < 600; ++round) {
    const std::string& alphabet = alphabets[round % 5];
    std::vector<TextRule> rules = corpus.Rules(alphabet, 1 + corpus.Pick(30), 1 + corpus.Pick(8));
    KillTextMatcher matcher;
    matcher.Build(rules);
    for (int t = 0; t < 5; ++t, ++cases) {
      std::string text = corpus.Text(rules, alphabet, 200);
      ExpectSameAsReference(matcher, rules, text, "round " + std::to_string(round));
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_EQ(cases, 3000);
}

// A full table of long rules over a wide alphabet outgrows the dense
// budget, so deep states run on their sparse edges; more than 65,536
// states need the wide table.  Both must still agree with the plain
// search, and memory must stay bounded.
TEST(KillTextMatcher, LargeTablesStayExactAndBounded) {
  RandomCorpus corpus(7);
  std::string wide_alphabet;
  for (int b = 32; b < 256; ++b) wide_alphabet += static_cast<char>(b);
  struct Size {
    size_t rules, min_len;
  } sizes[] = {{1000, 50}, {1200, 58}};
  for (const Size& size : sizes) {
    std::vector<TextRule> rules;
    for (size_t i = 0; i < size.rules; ++i) {
      rules.push_back(Rule(UpCaseText(corpus.Word(wide_alphabet, size.min_len, 60)),
                           static_cast<RuleScope>(corpus.Pick(3))));
    }
    KillTextMatcher matcher;
    matcher.Build(rules);
    EXPECT_LT(matcher.MemoryBytes(), size_t{6} << 20);
    if (size.rules == 1200) {
      EXPECT_GT(matcher.StateCount(), 65536u);
    }
    for (int t = 0; t < 40; ++t) {
      std::string text = corpus.Text(rules, wide_alphabet, 3000);
      ExpectSameAsReference(matcher, rules, text, "rules " + std::to_string(size.rules));
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace js
