// Finds, in one pass over a message text, which KILLTEXT rules occur in it,
// without regard to case.
//
// The result is exactly what searching every admitted rule on its own
// gives: a rule matches when its folded text occurs anywhere in the folded
// text; an empty rule text never matches; duplicates and rules that are
// prefixes or suffixes of others each match on their own.
//
// Rules and texts are sequences of symbols.  Built from TextRule (a
// configuration without character sets) a symbol is a byte folded through
// the program's upper-case table, so national letters 128-165 fold as
// UpCaseChar folds them, and a text is read byte by byte the same way.
// Built from SymbolRule a symbol is a Unicode character in upper case
// (UnicodeUpper); a text is then read in its own character set (a Coding):
// an 8-bit set byte by byte through the class of each byte's character,
// UTF-8 one whole character at a time, so one automaton serves every set.
//
// Inside it is an Aho-Corasick automaton over a compact alphabet: every
// symbol maps to a class, class 0 for symbols that occur in no rule.  The
// states nearest the root, where a scan spends nearly all its time, get
// complete transition rows in one dense table; deeper states, if the table
// would grow past its budget, keep only their trie edges and a failure
// link.  Memory therefore stays bounded (a few MB) whatever the rules, and
// a scan costs one table step per byte (per character in UTF-8).  A long
// text is cut into a few overlapping parts whose scans are interleaved.
//
// Build once, when the configuration has been read; scans are const and
// allocate nothing (AllMatches excepted, which fills the caller's vector).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "config/config.h"
#include "support/charset.h"

namespace js {

// A KILLTEXT rule as Unicode characters in upper case (UnicodeUpper).
struct SymbolRule {
  RuleScope scope = kScopeBoth;
  std::u32string text;
};

class KillTextMatcher {
 public:
  // How the bytes of a text become the automaton's classes: each byte
  // through a table, or (utf8) each UTF-8 character through its folded
  // form; a byte that is no valid UTF-8 matches nothing.
  struct Coding {
    bool utf8 = false;
    std::array<uint16_t, 256> byte_class{};
  };

  // Builds the automaton from the rule table; texts are folded through the
  // program's upper-case table (again: the table's upper case is not relied
  // upon).  Replaces any earlier build.
  void Build(const std::vector<TextRule>& rules);
  // Builds the automaton from folded characters.  Replaces any earlier
  // build.
  void Build(const std::vector<SymbolRule>& rules);

  // The coding of the build: bytes folded through the program's table
  // (TextRule), or each byte as the character of the same number
  // (SymbolRule, i.e. ISO-8859-1).
  const Coding& ByteCoding() const { return byte_coding_; }
  // The coding of texts in a character set (SymbolRule builds).
  Coding CodingFor(const CharsetCodec& codec) const;

  // Searches text for every rule admitted for the message kind (netmail:
  // netmail and both; echomail: echomail and both).  Returns the index in
  // the rule table of the last admitted rule, in table order, that occurs
  // in the text, or -1 when none does.  Stops early once the last admitted
  // rule of the table has been found.
  int LastMatch(const Coding& coding, const uint8_t* text, size_t length, bool is_netmail) const;
  int LastMatch(const uint8_t* text, size_t length, bool is_netmail) const {
    return LastMatch(byte_coding_, text, length, is_netmail);
  }

  // Every admitted rule that occurs in text: rule table indices, ascending,
  // each once.  *rules is cleared first.
  void AllMatches(const Coding& coding, const uint8_t* text, size_t length, bool is_netmail,
                  std::vector<int>* rules) const;
  void AllMatches(const uint8_t* text, size_t length, bool is_netmail,
                  std::vector<int>* rules) const {
    AllMatches(byte_coding_, text, length, is_netmail, rules);
  }

  // Number of automaton states (root included); 1 before any rule.
  size_t StateCount() const { return state_count_; }
  // Bytes held by the automaton's tables.
  size_t MemoryBytes() const;

  // Byte budget of the dense transition table.
  static constexpr size_t kDenseBudgetBytes = size_t{3} << 20;
  // The budget for the builds that follow (tests and fuzzing make it small,
  // so that deep states of small rule sets run on their sparse edges).
  void set_dense_budget(size_t bytes) { dense_budget_ = bytes; }
  // Texts at least kSplitMinimum bytes longer than kStreams times the
  // longest rule are scanned as kStreams overlapping parts stepped in turn
  // (independent chains of table loads run faster than one).
  static constexpr size_t kStreams = 3;
  static constexpr size_t kSplitMinimum = 64;

 private:
  template <class Visit>
  void Scan(const Coding& coding, const uint8_t* text, size_t length, Visit&& visit) const;
  uint32_t SparseStep(uint32_t state, uint16_t cls) const;
  // The class of a folded symbol; 0 for one in no rule.
  uint16_t ClassOf(char32_t symbol) const;
  // UTF-8: the class of the byte at q of the text [begin, end) that is
  // neither ASCII nor part of a two-byte character.
  uint16_t SlowUtf8ClassAt(const uint8_t* q, const uint8_t* begin, const uint8_t* end) const;
  // skip_class: a class whose step leaves every state as it is (UTF-8
  // scans give it to the bytes before a character's last).
  void BuildSymbols(const std::vector<SymbolRule>& rules, bool skip_class);

  // State numbering: [0, output_begin_) dense without output (0 = root),
  // [output_begin_, dense_end_) dense with output, [dense_end_,
  // output_end_) sparse with output, [output_end_, state_count_) sparse
  // without output.  A state "has output" when some rule ends there or at
  // one of its failure-chain suffixes.
  uint32_t output_begin_ = 1, dense_end_ = 1, output_end_ = 1, state_count_ = 1;
  unsigned shift_ = 0;                // row stride is 1 << shift_ classes
  size_t dense_budget_ = kDenseBudgetBytes;
  size_t max_length_ = 0;             // longest rule text, in symbols
  size_t max_utf8_length_ = 0;        // ... and in UTF-8 bytes
  Coding byte_coding_;                // raw byte -> class (0: in no rule)
  uint16_t skip_class_ = 0;           // 0: none (builds from TextRule)
  // Symbols of the rules and their classes, sorted by symbol.
  std::vector<std::pair<char32_t, uint16_t>> symbol_class_;
  // UTF-8: the class of each character below U+0800, folded.
  std::vector<uint16_t> utf8_class_;
  std::vector<uint16_t> dense16_;     // used when state_count_ <= 65536
  std::vector<uint32_t> dense32_;     // used otherwise

  // Sparse states, indexed by state - dense_end_.
  std::vector<uint32_t> sparse_fail_;
  std::vector<uint32_t> sparse_edge_begin_;  // size: sparse count + 1
  std::vector<uint16_t> edge_class_;
  std::vector<uint32_t> edge_target_;

  // Output states, indexed by state - output_begin_.
  std::vector<int32_t> best_netmail_;   // highest admitted rule ending here or at a suffix
  std::vector<int32_t> best_echomail_;
  std::vector<uint32_t> own_begin_;     // size: output count + 1; rules ending exactly here
  std::vector<int32_t> own_rules_;
  std::vector<uint32_t> dict_link_;     // next output state down the suffix chain, or 0

  std::vector<RuleScope> rule_scope_;  // per rule, for AllMatches

  int32_t last_netmail_ = -1;   // highest rule index admitted for netmail
  int32_t last_echomail_ = -1;
};

}  // namespace js
