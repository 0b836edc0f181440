// The KILLTEXT automaton over folded characters must give exactly what
// searching the folded text for every admitted rule on its own gives, for
// texts in UTF-8 (whole characters, broken bytes among them) and in 8-bit
// sets (through each set's byte classes, long texts cut into parts).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rules/kill_text_matcher.h"
#include "support/charset.h"
#include "support/unicode_case.h"

namespace js {
namespace {

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

bool Admitted(RuleScope scope, bool is_netmail) {
  return scope == kScopeBoth || scope == (is_netmail ? kScopeNetmail : kScopeEchomail);
}

std::vector<int> Reference(const std::vector<SymbolRule>& rules, const std::u32string& folded,
                           bool is_netmail) {
  std::vector<int> found;
  for (size_t i = 0; i < rules.size(); ++i) {
    if (Admitted(rules[i].scope, is_netmail) && !rules[i].text.empty() &&
        folded.find(rules[i].text) != std::u32string::npos) {
      found.push_back(static_cast<int>(i));
    }
  }
  return found;
}

// Letters in both cases (ё/Ё folding across UTF-8 lead bytes, ÿ/Ÿ across
// lengths of set), letters that must stay apart (ı, i, I; ß, S; е, ё), a
// three- and a four-byte character.
const std::u32string kAlphabet = U"aAbB кКвВеЕёЁтТ ßSsıiIÿŸ—😀";

TEST(KillTextMatcherCharsets, AgreesWithTheFoldedSearchInEverySet) {
  std::mt19937 rng(20260314);
  auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  // The forms of each folded character found in the alphabet.
  auto variant = [&](char32_t folded) {
    std::u32string forms;
    for (char32_t c : kAlphabet) {
      if (UnicodeUpper(c) == folded) forms += c;
    }
    return forms[pick(forms.size())];
  };
  const Charset sets[] = {Charset::kUtf8, Charset::kCp866, Charset::kKoi8R, Charset::kLatin1};
  size_t matches = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<SymbolRule> rules(1 + pick(12));
    for (SymbolRule& rule : rules) {
      rule.scope = static_cast<RuleScope>(pick(3));
      for (size_t n = pick(6); n > 0; --n) rule.text += UnicodeUpper(kAlphabet[pick(kAlphabet.size())]);
    }
    KillTextMatcher matcher;
    matcher.Build(rules);
    for (Charset set : sets) {
      const CharsetCodec codec = *CharsetCodec::Load(set);
      const KillTextMatcher::Coding coding = matcher.CodingFor(codec);
      for (int t = 0; t < 4; ++t) {
        std::u32string chars;
        for (size_t size = pick(400); chars.size() < size;) {
          if (pick(4) == 0) {
            for (char32_t c : rules[pick(rules.size())].text) chars += variant(c);
          } else {
            chars += kAlphabet[pick(kAlphabet.size())];
          }
        }
        std::string text;
        for (char32_t c : chars) {
          if (set == Charset::kUtf8 && pick(40) == 0) text += "\xD0\x80\xFF"[pick(3)];  // broken
          const std::string written = codec.Encode(std::u32string(1, c));
          if (written != "?") text += written;  // as itself or its case partner
        }
        const std::u32string folded = codec.Folded(text);
        for (bool net : {true, false}) {
          const std::vector<int> expected = Reference(rules, folded, net);
          std::vector<int> all;
          matcher.AllMatches(coding, Bytes(text), text.size(), net, &all);
          ASSERT_EQ(all, expected) << CharsetName(set) << " round " << round;
          ASSERT_EQ(matcher.LastMatch(coding, Bytes(text), text.size(), net),
                    expected.empty() ? -1 : expected.back());
          matches += expected.size();
        }
      }
    }
  }
  EXPECT_GT(matches, 1000u);
}

// A UTF-8 letter is one symbol: a rule never matches half of it, and the
// lead byte of one letter never stands in for another's.
TEST(KillTextMatcherCharsets, Utf8LettersAreWholeSymbols) {
  KillTextMatcher matcher;
  matcher.Build(std::vector<SymbolRule>{{kScopeBoth, U"Ё"}, {kScopeBoth, U"Р"}});
  const KillTextMatcher::Coding utf8{true, {}};
  struct Case {
    std::string text;
    int last;
  } cases[] = {
      {"\xD1\x91", 0},          // ё: D1 91 folds to D0 81
      {"\xD0\x81", 0},          // Ё
      {"\xD1\x80", 1},          // р folds to D0 A0
      {"\xD0\x91\x91", -1},     // Б, then a stray continuation byte
      {"\xD0\xD1\x91", 0},      // a broken lead, then ё
      {"\x81\xD0", -1},         // the two bytes of Ё the wrong way round
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matcher.LastMatch(utf8, Bytes(c.text), c.text.size(), true), c.last)
        << ::testing::PrintToString(c.text);
  }
}

// Long UTF-8 texts are scanned in overlapping parts cut at any byte: a
// rule of two- and three-byte letters must be found at every offset, and
// a near miss nowhere.
TEST(KillTextMatcherCharsets, FindsAUtf8RuleAtEveryOffsetOfALongText) {
  KillTextMatcher matcher;
  matcher.Build(std::vector<SymbolRule>{{kScopeBoth, U"ЯЯЯ"}, {kScopeBoth, U"ЁЖ—Ж"}});
  const KillTextMatcher::Coding utf8{true, {}};
  std::string filler;
  while (filler.size() < 1100) filler += "hя";  // letters of one and two bytes
  for (size_t length : {300u, 301u, 302u, 1000u}) {
    for (size_t at = 0; at + 12 < length; at += (filler[at] == 'h' ? 1 : 2)) {
      const std::string head = filler.substr(0, at);
      std::string t = head + "Ёж—ж" + filler.substr(at, length - at - 10);
      ASSERT_EQ(matcher.LastMatch(utf8, Bytes(t), t.size(), true), 1) << length << " at " << at;
      t = head + "Ёж—з" + filler.substr(at, length - at - 10);
      ASSERT_EQ(matcher.LastMatch(utf8, Bytes(t), t.size(), true), -1) << length << " at " << at;
    }
  }
}

}  // namespace
}  // namespace js
