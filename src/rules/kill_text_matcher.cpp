#include "rules/kill_text_matcher.h"

#include <algorithm>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "support/unicode_case.h"
#include "support/upper_case.h"

namespace js {

namespace {

// UTF-8 characters below this look their class up in one flat table.
constexpr char32_t kUtf8FlatLimit = 0x800;


bool AdmitsNetmail(RuleScope scope) { return scope == kScopeNetmail || scope == kScopeBoth; }
bool AdmitsEchomail(RuleScope scope) { return scope == kScopeEchomail || scope == kScopeBoth; }

// The trie while it is being built, in the order nodes are created (node 0
// is the root).  Children hang off first_child as a sibling list; 0 means
// none, since the root is nobody's child.
struct Trie {
  std::vector<uint32_t> first_child{0}, next_sibling{0}, fail{0};
  std::vector<uint16_t> cls{0};

  uint32_t Child(uint32_t node, uint16_t c) const {
    for (uint32_t v = first_child[node]; v != 0; v = next_sibling[v]) {
      if (cls[v] == c) return v;
    }
    return 0;
  }
  uint32_t AddChild(uint32_t node, uint16_t c) {
    auto v = static_cast<uint32_t>(cls.size());
    first_child.push_back(0);
    next_sibling.push_back(first_child[node]);
    fail.push_back(0);
    cls.push_back(c);
    first_child[node] = v;
    return v;
  }
  size_t size() const { return cls.size(); }
};

}  // namespace

void KillTextMatcher::Build(const std::vector<TextRule>& rules) {
  const UpperCaseTable& upper = DefaultUpperCase();
  std::vector<SymbolRule> folded;
  folded.reserve(rules.size());
  for (const TextRule& rule : rules) {
    SymbolRule symbols{rule.scope, {}};
    for (char ch : rule.text) symbols.text.push_back(upper.Map(static_cast<unsigned char>(ch)));
    folded.push_back(std::move(symbols));
  }
  BuildSymbols(folded, false);
  for (unsigned b = 0; b < 256; ++b) {
    byte_coding_.byte_class[b] = ClassOf(upper.Map(static_cast<unsigned char>(b)));
  }
}

void KillTextMatcher::Build(const std::vector<SymbolRule>& rules) { BuildSymbols(rules, true); }

void KillTextMatcher::BuildSymbols(const std::vector<SymbolRule>& rules, bool skip_class) {
  const size_t dense_budget = dense_budget_;
  *this = KillTextMatcher();
  dense_budget_ = dense_budget;

  // Compact alphabet: one class for each symbol that occurs in a rule, in
  // order of first occurrence.  Classes are 16 bits: a rule that would
  // bring in a 65,536th symbol is left out (a configuration holds at most
  // 60,000 characters of KILLTEXT).
  std::vector<uint8_t> usable(rules.size(), 1);
  {
    std::unordered_map<char32_t, uint16_t> class_of;
    unsigned classes = 1;
    std::vector<char32_t> fresh;
    for (size_t i = 0; i < rules.size(); ++i) {
      fresh.clear();
      for (char32_t c : rules[i].text) {
        if (class_of.count(c) == 0 && std::find(fresh.begin(), fresh.end(), c) == fresh.end()) {
          fresh.push_back(c);
        }
      }
      if (classes + fresh.size() > 0xFFFE) {
        usable[i] = 0;
        continue;
      }
      for (char32_t c : fresh) class_of.emplace(c, static_cast<uint16_t>(classes++));
    }
    symbol_class_.assign(class_of.begin(), class_of.end());
    std::sort(symbol_class_.begin(), symbol_class_.end());
    if (skip_class) skip_class_ = static_cast<uint16_t>(classes++);
    while ((1u << shift_) < classes) ++shift_;
  }
  for (unsigned b = 0; b < 256; ++b) byte_coding_.byte_class[b] = ClassOf(UnicodeUpper(b));
  utf8_class_.resize(kUtf8FlatLimit);
  for (char32_t c = 0; c < kUtf8FlatLimit; ++c) utf8_class_[c] = ClassOf(UnicodeUpper(c));
  const size_t stride = size_t{1} << shift_;

  // The trie of the rule texts; terminal pairs (node, rule index).
  Trie trie;
  std::vector<std::pair<uint32_t, int32_t>> terminals;
  for (size_t i = 0; i < rules.size(); ++i) {
    const std::u32string& text = rules[i].text;
    if (text.empty() || !usable[i]) continue;  // an empty pattern never matches
    uint32_t node = 0;
    for (char32_t symbol : text) {
      uint16_t c = ClassOf(symbol);
      uint32_t next = trie.Child(node, c);
      node = next != 0 ? next : trie.AddChild(node, c);
    }
    terminals.emplace_back(node, static_cast<int32_t>(i));
    max_length_ = std::max(max_length_, text.size());
    size_t utf8_length = 0;
    for (char32_t symbol : text) utf8_length += Utf8Length(symbol);
    max_utf8_length_ = std::max(max_utf8_length_, utf8_length);
    if (AdmitsNetmail(rules[i].scope)) last_netmail_ = static_cast<int32_t>(i);
    if (AdmitsEchomail(rules[i].scope)) last_echomail_ = static_cast<int32_t>(i);
  }
  const size_t n = trie.size();

  // Breadth-first order and failure links: a node's failure target is
  // shallower, so it comes earlier in this order.
  std::vector<uint32_t> order;
  order.reserve(n);
  order.push_back(0);
  for (size_t head = 0; head < order.size(); ++head) {
    uint32_t u = order[head];
    for (uint32_t v = trie.first_child[u]; v != 0; v = trie.next_sibling[v]) {
      uint32_t target = 0;
      if (u != 0) {
        uint32_t f = trie.fail[u];
        for (;;) {
          uint32_t w = trie.Child(f, trie.cls[v]);
          if (w != 0) { target = w; break; }
          if (f == 0) break;
          f = trie.fail[f];
        }
      }
      trie.fail[v] = target;
      order.push_back(v);
    }
  }

  // Output per node: the highest admitted rule for each message kind that
  // ends at the node or at a suffix of it.
  std::vector<int32_t> own_net(n, -1), own_echo(n, -1);
  std::vector<uint8_t> has_own(n, 0);
  for (auto [node, rule] : terminals) {
    has_own[node] = 1;
    if (AdmitsNetmail(rules[rule].scope)) own_net[node] = std::max(own_net[node], rule);
    if (AdmitsEchomail(rules[rule].scope)) own_echo[node] = std::max(own_echo[node], rule);
  }
  std::vector<int32_t> best_net(n, -1), best_echo(n, -1);
  std::vector<uint8_t> is_output(n, 0);
  std::vector<uint32_t> dict(n, 0);
  for (size_t i = 1; i < n; ++i) {
    uint32_t v = order[i], f = trie.fail[v];
    best_net[v] = std::max(own_net[v], best_net[f]);
    best_echo[v] = std::max(own_echo[v], best_echo[f]);
    is_output[v] = has_own[v] || is_output[f];
    dict[v] = has_own[f] ? f : dict[f];
  }

  // Dense rows for a breadth-first prefix of the states, within budget.
  const bool wide = n > 65536;
  const size_t row_bytes = stride * (wide ? sizeof(uint32_t) : sizeof(uint16_t));
  const size_t dense_count = std::min(n, std::max<size_t>(1, dense_budget_ / row_bytes));
  std::vector<uint8_t> dense(n, 0);
  for (size_t i = 0; i < dense_count; ++i) dense[order[i]] = 1;

  // Renumber by category (see the header), keeping breadth-first order
  // inside each, so the root stays 0.
  size_t category_size[4] = {};
  auto category = [&](uint32_t v) { return dense[v] ? (is_output[v] ? 1 : 0) : (is_output[v] ? 2 : 3); };
  for (uint32_t v : order) ++category_size[category(v)];
  uint32_t next_id[4];
  next_id[0] = 0;
  for (int c = 1; c < 4; ++c) next_id[c] = next_id[c - 1] + static_cast<uint32_t>(category_size[c - 1]);
  output_begin_ = next_id[1];
  dense_end_ = next_id[2];
  output_end_ = next_id[3];
  state_count_ = static_cast<uint32_t>(n);
  std::vector<uint32_t> new_id(n), old_of(n);
  for (uint32_t v : order) {
    uint32_t id = next_id[category(v)]++;
    new_id[v] = id;
    old_of[id] = v;
  }

  // Dense rows: a state's row is its failure target's row with its own
  // trie edges laid over it; the root's row leads back to the root.
  auto fill_rows = [&](auto& table) {
    table.assign(static_cast<size_t>(dense_end_) * stride, 0);
    using Entry = typename std::remove_reference_t<decltype(table)>::value_type;
    for (size_t i = 0; i < dense_count; ++i) {
      uint32_t v = order[i];
      Entry* row = table.data() + static_cast<size_t>(new_id[v]) * stride;
      if (v != 0) {
        const Entry* fail_row = table.data() + static_cast<size_t>(new_id[trie.fail[v]]) * stride;
        std::copy(fail_row, fail_row + stride, row);
      }
      for (uint32_t w = trie.first_child[v]; w != 0; w = trie.next_sibling[w]) {
        row[trie.cls[w]] = static_cast<Entry>(new_id[w]);
      }
      if (skip_class_ != 0) row[skip_class_] = static_cast<Entry>(new_id[v]);  // stays
    }
  };
  if (wide) fill_rows(dense32_); else fill_rows(dense16_);

  // Sparse states: failure link and trie edges.
  const size_t sparse_count = n - dense_end_;
  sparse_fail_.resize(sparse_count);
  sparse_edge_begin_.assign(sparse_count + 1, 0);
  for (size_t j = 0; j < sparse_count; ++j) {
    uint32_t v = old_of[dense_end_ + j];
    sparse_fail_[j] = new_id[trie.fail[v]];
    sparse_edge_begin_[j] = static_cast<uint32_t>(edge_class_.size());
    for (uint32_t w = trie.first_child[v]; w != 0; w = trie.next_sibling[w]) {
      edge_class_.push_back(trie.cls[w]);
      edge_target_.push_back(new_id[w]);
    }
  }
  sparse_edge_begin_[sparse_count] = static_cast<uint32_t>(edge_class_.size());

  // Output states: best rules per kind, own rules, dictionary links.
  const size_t output_count = output_end_ - output_begin_;
  best_netmail_.resize(output_count);
  best_echomail_.resize(output_count);
  dict_link_.resize(output_count);
  for (size_t j = 0; j < output_count; ++j) {
    uint32_t v = old_of[output_begin_ + j];
    best_netmail_[j] = best_net[v];
    best_echomail_[j] = best_echo[v];
    dict_link_[j] = dict[v] != 0 ? new_id[dict[v]] : 0;
  }
  std::vector<std::pair<uint32_t, int32_t>> own;
  own.reserve(terminals.size());
  for (auto [node, rule] : terminals) own.emplace_back(new_id[node] - output_begin_, rule);
  std::sort(own.begin(), own.end());
  own_begin_.assign(output_count + 1, 0);
  for (auto [slot, rule] : own) {
    ++own_begin_[slot + 1];
    own_rules_.push_back(rule);
  }
  for (size_t j = 0; j < output_count; ++j) own_begin_[j + 1] += own_begin_[j];
  rule_scope_.reserve(rules.size());
  for (const SymbolRule& rule : rules) rule_scope_.push_back(rule.scope);
}

uint16_t KillTextMatcher::ClassOf(char32_t symbol) const {
  auto it = std::lower_bound(symbol_class_.begin(), symbol_class_.end(),
                             std::make_pair(symbol, uint16_t{0}));
  return it != symbol_class_.end() && it->first == symbol ? it->second : 0;
}

KillTextMatcher::Coding KillTextMatcher::CodingFor(const CharsetCodec& codec) const {
  Coding coding;
  coding.utf8 = codec.utf8();
  if (!coding.utf8) {
    for (unsigned b = 0; b < 256; ++b) {
      coding.byte_class[b] = ClassOf(UnicodeUpper(codec.CharOf(static_cast<uint8_t>(b))));
    }
  }
  return coding;
}

uint16_t KillTextMatcher::SlowUtf8ClassAt(const uint8_t* q, const uint8_t* begin,
                                          const uint8_t* end) const {
  // The sequence holding the byte starts at the nearest byte before it, at
  // most three back, that is no continuation byte.
  const uint8_t* start = q;
  while (start > begin && q - start < 3 && (*start & 0xC0) == 0x80) --start;
  size_t used = 0;
  const char32_t c = DecodeUtf8(start, static_cast<size_t>(end - start), &used);
  if (c >= kNotACharacter || start + used <= q) return 0;  // in no valid character
  if (start + used - 1 > q) return skip_class_;
  if (c < kUtf8FlatLimit) return utf8_class_[c];
  // Rules rarely hold characters beyond U+07FF.
  if (symbol_class_.empty() || symbol_class_.back().first < kUtf8FlatLimit) return 0;
  return ClassOf(UnicodeUpper(c));
}

uint32_t KillTextMatcher::SparseStep(uint32_t state, uint16_t cls) const {
  if (cls == skip_class_ && cls != 0) return state;
  for (;;) {
    if (state < dense_end_) {
      size_t at = (static_cast<size_t>(state) << shift_) | cls;
      return dense16_.empty() ? dense32_[at] : dense16_[at];
    }
    size_t j = state - dense_end_;
    for (uint32_t e = sparse_edge_begin_[j]; e < sparse_edge_begin_[j + 1]; ++e) {
      if (edge_class_[e] == cls) return edge_target_[e];
    }
    state = sparse_fail_[j];
  }
}

namespace {

// The scan loops over one automaton.  States below output_begin are dense
// and silent; [output_begin, output_end) have output; from dense_end on
// states are sparse and step through the matcher.  visit(state) is called
// for every output state reached and returns false to stop the scan.
// Reader::Next(&p, end) gives the class of the symbol at p and moves p
// past it: one byte, or one UTF-8 character.
template <class Entry, class Matcher, class Reader>
struct Walker {
  const Entry* dense;
  const Reader& reader;
  unsigned shift;
  uint32_t output_begin, dense_end, output_end;
  const Matcher& matcher;

  uint32_t Step(uint32_t s, uint16_t c) const {
    return s < dense_end ? static_cast<uint32_t>(dense[(static_cast<size_t>(s) << shift) | c])
                         : matcher.Step(s, c);
  }
  bool Silent(uint32_t s) const { return s < output_begin || s >= output_end; }

  // One stream from the root: the inner loop is one table step per symbol
  // while the state stays dense and silent.
  template <class Visit>
  void Single(const uint8_t* p, const uint8_t* end, Visit& visit) const {
    uint32_t s = 0;
    for (;;) {
      while (s < output_begin) {
        if (p == end) return;
        s = dense[(static_cast<size_t>(s) << shift) | reader.Next(&p, end)];
      }
      if (s < output_end && !visit(s)) return;
      if (p == end) return;
      s = Step(s, reader.Next(&p, end));
    }
  }

  // Goes on from state s to the end of a stream.
  template <class Visit>
  bool Rest(uint32_t s, const uint8_t* p, const uint8_t* end, Visit& visit) const {
    while (p != end) {
      s = Step(s, reader.Next(&p, end));
      if (!Silent(s) && !visit(s)) return false;
    }
    return true;
  }

  // N streams stepped in turn, each steps bytes long (the last may be
  // longer and finishes alone): their table loads do not wait on each
  // other, so the processor overlaps them.  Byte codings only.
  template <size_t N, class Visit>
  void Interleaved(const uint8_t* const (&begin)[N], const uint8_t* const (&end)[N], size_t steps,
                   Visit& visit) const {
    // A state is visited when the stream leaves it, so each step tests
    // one bound: below output_begin the state is dense and silent.
    uint32_t s[N] = {};
    for (size_t i = 0; i < steps; ++i) {
      for (size_t k = 0; k < N; ++k) {
        const uint16_t c = reader.At(begin[k] + i);
        const uint32_t t = s[k];
        if (t < output_begin) {
          s[k] = dense[(static_cast<size_t>(t) << shift) | c];
        } else {
          if (t < output_end && !visit(t)) return;
          s[k] = Step(t, c);
        }
      }
    }
    for (size_t k = 0; k < N; ++k) {
      if (!Silent(s[k]) && !visit(s[k])) return;
    }
    for (size_t k = 0; k < N; ++k) {
      if (!Rest(s[k], begin[k] + steps, end[k], visit)) return;
    }
  }
};

struct ByteReader {
  const uint16_t* byte_class;
  uint16_t At(const uint8_t* q) const { return byte_class[*q]; }
  uint16_t Next(const uint8_t** p, const uint8_t*) const { return byte_class[*(*p)++]; }
};

}  // namespace

template <class Visit>
void KillTextMatcher::Scan(const Coding& coding, const uint8_t* text, size_t length,
                           Visit&& visit) const {
  struct Stepper {
    const KillTextMatcher* m;
    uint32_t Step(uint32_t s, uint16_t c) const { return m->SparseStep(s, c); }
  } stepper{this};
  // UTF-8 byte by byte: a character's class at its last byte, the skip
  // class (the state stays) at the bytes before it, class 0 at a byte that
  // belongs to no valid character.  Each byte's class depends on its
  // neighbours in the whole text, never on where a part of it starts, so
  // a long text is cut into parts as bytes are.  ASCII goes straight
  // through the flat table, two-byte characters (Latin, Greek, Cyrillic
  // ...) with a neighbour each, the rest the slow way.
  struct Utf8Reader {
    const KillTextMatcher* m;
    const uint16_t* flat;  // class of each character below U+0800, folded
    uint16_t skip;
    const uint8_t* begin;
    const uint8_t* end;
    uint16_t At(const uint8_t* q) const {
      const unsigned b = q[0];
      if (b < 0x80u) return flat[b];
      // At either end of the text the byte itself stands in for its
      // missing neighbour: no byte both starts and ends a character.
      const unsigned prev = q[-static_cast<ptrdiff_t>(q > begin)];
      const unsigned next = q[static_cast<ptrdiff_t>(q + 1 < end)];
      const bool pair_end = ((b & 0xC0u) == 0x80u) & (prev - 0xC2u < 0x1Eu);
      const bool pair_start = (b - 0xC2u < 0x1Eu) & ((next & 0xC0u) == 0x80u);
      uint16_t cls = pair_end ? flat[(prev & 0x1Fu) << 6 | (b & 0x3Fu)] : uint16_t{0};
      cls = pair_start ? skip : cls;
      if (!pair_end & !pair_start) cls = m->SlowUtf8ClassAt(q, begin, end);
      return cls;
    }
    uint16_t Next(const uint8_t** p, const uint8_t*) const { return At((*p)++); }
  };
  auto run = [&](const auto* dense) {
    using Entry = std::remove_cv_t<std::remove_pointer_t<decltype(dense)>>;
    // A long text is scanned as kStreams parts, each but the last running
    // on by the longest rule less one byte into the next, so every
    // occurrence lies whole in one of them.  In UTF-8 the longest rule is
    // counted in bytes (a letter and its capital take the same number).
    const size_t longest = coding.utf8 ? max_utf8_length_ : max_length_;
    const size_t overlap = longest > 0 ? longest - 1 : 0;
    constexpr size_t kN = kStreams;
    const bool split = length >= kN * overlap + kSplitMinimum;
    const uint8_t* b[kN];
    const uint8_t* e[kN];
    const size_t part = split ? (length - overlap) / kN : 0;
    for (size_t k = 0; k < kN; ++k) {
      b[k] = text + k * part;
      e[k] = k + 1 == kN ? text + length : text + (k + 1) * part + overlap;
    }
    if (coding.utf8) {
      const Utf8Reader reader{this, utf8_class_.data(), skip_class_, text, text + length};
      Walker<Entry, Stepper, Utf8Reader> walker{dense, reader, shift_, output_begin_,
                                                dense_end_, output_end_, stepper};
      if (split) walker.Interleaved(b, e, part + overlap, visit);
      else walker.Single(text, text + length, visit);
      return;
    }
    const ByteReader reader{coding.byte_class.data()};
    Walker<Entry, Stepper, ByteReader> walker{dense, reader, shift_, output_begin_, dense_end_,
                                              output_end_, stepper};
    if (split) walker.Interleaved(b, e, part + overlap, visit);
    else walker.Single(text, text + length, visit);
  };
  if (!dense16_.empty()) run(dense16_.data());
  else if (!dense32_.empty()) run(dense32_.data());
}

int KillTextMatcher::LastMatch(const Coding& coding, const uint8_t* text, size_t length,
                               bool is_netmail) const {
  const int32_t last = is_netmail ? last_netmail_ : last_echomail_;
  if (last < 0 || length == 0) return -1;
  const std::vector<int32_t>& best = is_netmail ? best_netmail_ : best_echomail_;
  int32_t found = -1;
  Scan(coding, text, length, [&](uint32_t s) {
    int32_t b = best[s - output_begin_];
    if (b > found) found = b;
    return found != last;  // nothing later in the table can follow
  });
  return found;
}

void KillTextMatcher::AllMatches(const Coding& coding, const uint8_t* text, size_t length,
                                 bool is_netmail, std::vector<int>* rules) const {
  rules->clear();
  std::vector<uint8_t> seen(rule_scope_.size(), 0);
  Scan(coding, text, length, [&](uint32_t s) {
    for (uint32_t t = s; t != 0; t = dict_link_[t - output_begin_]) {
      size_t j = t - output_begin_;
      for (uint32_t k = own_begin_[j]; k < own_begin_[j + 1]; ++k) {
        int32_t rule = own_rules_[k];
        RuleScope scope = rule_scope_[static_cast<size_t>(rule)];
        if (is_netmail ? AdmitsNetmail(scope) : AdmitsEchomail(scope)) seen[static_cast<size_t>(rule)] = 1;
      }
    }
    return true;
  });
  for (size_t i = 0; i < seen.size(); ++i) {
    if (seen[i]) rules->push_back(static_cast<int>(i));
  }
}

size_t KillTextMatcher::MemoryBytes() const {
  return dense16_.size() * sizeof(uint16_t) + dense32_.size() * sizeof(uint32_t) +
         (sparse_fail_.size() + sparse_edge_begin_.size() + edge_target_.size() + own_begin_.size() +
          dict_link_.size()) * sizeof(uint32_t) +
         edge_class_.size() * sizeof(uint16_t) + rule_scope_.size() +
         symbol_class_.size() * sizeof(symbol_class_[0]) + utf8_class_.size() * sizeof(uint16_t) +
         (best_netmail_.size() + best_echomail_.size() + own_rules_.size()) * sizeof(int32_t);
}

}  // namespace js
