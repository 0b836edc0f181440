// The kill rules of a configuration, ready to test messages.
//
// Without CHARSET and CONFIGCHARSET every text is upper-cased through the
// program's table, exactly as TestMessage with a matcher of the KILLTEXT
// table does.  With them each message is compared in its own character
// set: the one its CHRS kludge names (IBMPC with a CODEPAGE kludge: the
// code page), else the one its CODEPAGE kludge names, else CHARSET (CP437
// when only CONFIGCHARSET is given); an unknown name counts as none.  Rule
// texts are read once, in the configuration's set (CONFIGCHARSET, else
// CHARSET), cut to their record's maximum in characters and folded with
// UnicodeUpper; message fields and texts are decoded in the message's set
// and folded the same way, so a rule matches its text in every set that
// can write it, and two different letters never compare equal.  One
// KILLTEXT automaton serves every set.  Mail is never converted: only
// matched_text (the rule written in the message's set) and area_name are
// texts made here.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "config/config_reader.h"
#include "ftn/packed_message.h"
#include "rules/kill_text_matcher.h"
#include "rules/rules.h"
#include "support/charset.h"

namespace js {

class KillRules {
 public:
  // Prepares the rules of config, which must outlive this object and not
  // change.  With character sets it loads the tables of every supported
  // set; a set iconv cannot load is read as the mail set (LATIN-1 when
  // that one cannot be loaded either).
  void Build(const Configuration& config);

  // What the run logs at start-up (one line each) and --check lists, in
  // the order of the file: a rule text that is no valid text of the
  // configuration's set (the rule is left out), a rule text the mail set
  // cannot write (it is left out for mail in that set), a set iconv cannot
  // load (line 0).
  const std::vector<ConfigProblem>& problems() const { return problems_; }

  // Tests one message against every rule.
  MatchResult Test(const PackedMessage& message) const;

  // The set a message text is read in (with character sets).
  Charset CharsetOf(const std::string& text) const;

  // With character sets, names compared as KILLFROM compares them (for
  // rules of other kinds that compare names, such as KEEPFROM): a rule
  // text as written, read in the configuration's set, cut to max
  // characters and folded (nothing when it is no valid text of that
  // set); a message field folded in the set of the message's text.
  std::optional<std::u32string> FoldedRuleText(const std::string& written, size_t max) const;
  std::u32string FoldedField(const PackedMessage& message, std::string_view field) const;

  // The parts, for benchmarks and tests (with character sets): the
  // automaton, how it reads a set, the set's tables (or those it is read
  // with), and the KILLTEXT rules folded (empty where left out).
  const KillTextMatcher& matcher() const { return matcher_; }
  const KillTextMatcher::Coding& CodingOf(Charset set) const {
    return sets_[static_cast<size_t>(set)].coding;
  }
  const CharsetCodec& CodecOf(Charset set) const {
    return *codecs_[static_cast<size_t>(sets_[static_cast<size_t>(set)].read_as)];
  }
  const std::vector<SymbolRule>& folded_kill_text() const { return kill_text_; }

 private:
  struct FoldedNameRule {
    RuleScope scope;
    std::u32string text;
  };
  struct FoldedAreaRule {
    std::u32string area, sender;
  };
  struct SetTables {
    Charset read_as = Charset::kLatin1;  // itself, unless iconv cannot load it
    KillTextMatcher::Coding coding;
  };
  class FoldedRules;

  const Configuration* config_ = nullptr;
  bool charsets_ = false;
  KillTextMatcher matcher_;
  std::vector<ConfigProblem> problems_;

  std::array<std::optional<CharsetCodec>, kCharsetCount> codecs_;
  std::array<SetTables, kCharsetCount> sets_;
  Charset mail_set_ = Charset::kCp437;
  std::vector<FoldedNameRule> kill_from_, kill_to_, kill_subject_, kill_kludge_;
  std::vector<FoldedAreaRule> area_kill_;
  std::vector<SymbolRule> kill_text_;  // one per KILLTEXT rule; empty when left out
};

}  // namespace js
