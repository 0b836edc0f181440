// Finds, in one pass over a message text, which KILLTEXT rules occur in it
// (case folded through the program's upper-case table, so national letters
// 128-165 fold as UpCaseChar folds them).
//
// The result is exactly what searching every admitted rule on its own with
// SearchBufferNoCase gives: a rule matches when its folded text occurs
// anywhere in the text; an empty rule text never matches; duplicates and
// rules that are prefixes or suffixes of others each match on their own.
//
// Inside it is an Aho-Corasick automaton over a compact alphabet: every
// byte maps (after folding) to a class, class 0 for bytes that occur in no
// rule.  The states nearest the root, where a scan spends nearly all its
// time, get complete transition rows in one dense table; deeper states, if
// the table would grow past its budget, keep only their trie edges and a
// failure link.  Memory therefore stays bounded (a few MB) whatever the
// rules, and a scan costs one table step per byte.  A long text is cut
// into a few overlapping parts whose scans are interleaved.
//
// Build once, when the configuration has been read; scans are const and
// allocate nothing (AllMatches excepted, which fills the caller's vector).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/config.h"

namespace js {

class KillTextMatcher {
 public:
  // Builds the automaton from the rule table (texts are folded again here,
  // so the table's upper case is not relied upon).  Replaces any earlier
  // build.
  void Build(const std::vector<TextRule>& rules);

  // Searches text for every rule admitted for the message kind (netmail:
  // netmail and both; echomail: echomail and both).  Returns the index in
  // the rule table of the last admitted rule, in table order, that occurs
  // in the text, or -1 when none does.  Stops early once the last admitted
  // rule of the table has been found.
  int LastMatch(const uint8_t* text, size_t length, bool is_netmail) const;

  // Every admitted rule that occurs in text: rule table indices, ascending,
  // each once.  *rules is cleared first.
  void AllMatches(const uint8_t* text, size_t length, bool is_netmail,
                  std::vector<int>* rules) const;

  // Number of automaton states (root included); 1 before any rule.
  size_t StateCount() const { return state_count_; }
  // Bytes held by the automaton's tables.
  size_t MemoryBytes() const;

  // Byte budget of the dense transition table.
  static constexpr size_t kDenseBudgetBytes = size_t{3} << 20;
  // Texts at least kSplitMinimum bytes longer than kStreams times the
  // longest rule are scanned as kStreams overlapping parts stepped in turn
  // (independent chains of table loads run faster than one).
  static constexpr size_t kStreams = 3;
  static constexpr size_t kSplitMinimum = 64;

 private:
  template <class Visit>
  void Scan(const uint8_t* text, size_t length, Visit&& visit) const;
  uint32_t SparseStep(uint32_t state, uint8_t cls) const;

  // State numbering: [0, output_begin_) dense without output (0 = root),
  // [output_begin_, dense_end_) dense with output, [dense_end_,
  // output_end_) sparse with output, [output_end_, state_count_) sparse
  // without output.  A state "has output" when some rule ends there or at
  // one of its failure-chain suffixes.
  uint32_t output_begin_ = 1, dense_end_ = 1, output_end_ = 1, state_count_ = 1;
  unsigned shift_ = 0;                // row stride is 1 << shift_ classes
  size_t max_length_ = 0;             // longest rule text
  uint8_t byte_class_[256] = {};      // raw byte -> class (0: in no rule)
  std::vector<uint16_t> dense16_;     // used when state_count_ <= 65536
  std::vector<uint32_t> dense32_;     // used otherwise

  // Sparse states, indexed by state - dense_end_.
  std::vector<uint32_t> sparse_fail_;
  std::vector<uint32_t> sparse_edge_begin_;  // size: sparse count + 1
  std::vector<uint8_t> edge_class_;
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
