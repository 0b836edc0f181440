/*
 * Prepares the kill rules once and then tests messages against them, in one of two modes. Without
 * character sets, Build only makes the matcher and Test hands over to TestMessage. With them,
 * Build loads the codecs, settles which set stands in for one that did not load, folds the rule
 * texts and builds one matcher with a coding per set. Test then picks the message's set from its
 * kludges and runs the shared evaluation through a FoldedRules view of that set. Build must come
 * before Test, which changes nothing.
 */
#include "rules/kill_rules.h"

#include <algorithm>
#include <string_view>

#include "rules/rule_evaluation.h"
#include "support/unicode_case.h"

namespace js {

namespace {

// How a rule text of the file turned out when read in the file's set,
// the worse later.
enum class Reading { kFine, kUnwritable, kInvalid };

// Only text is folded, and only its ASCII letters, so prefix must be given in capitals.
bool StartsNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

// The first word behind a kludge's name: blanks skipped, up to a blank,
// the line's end or the text's zero byte.
std::string_view KludgeWord(std::string_view rest) {
  size_t begin = 0;
  while (begin < rest.size() && rest[begin] == ' ') ++begin;
  size_t end = begin;
  // The word is also cut at 32 bytes and at the \x01 that starts another kludge; the blanks
  // skipped before it do not count towards the 32.
  while (end < rest.size() && end - begin < 32 && rest[end] != ' ' && rest[end] != '\r' &&
         rest[end] != '\n' && rest[end] != '\0' && rest[end] != '\x01') {
    ++end;
  }
  return rest.substr(begin, end - begin);
}

}  // namespace

// The rules folded for one message's set.
class KillRules::FoldedRules {
 public:
  FoldedRules(const KillRules& rules, const SetTables& set)
      : rules_(rules), set_(set), codec_(*rules.codecs_[static_cast<size_t>(set.read_as)]) {}
  std::u32string Fold(std::string_view text) const { return codec_.Folded(text); }
  std::string UpperBytes(std::string_view text) const { return codec_.UpperCase(text); }
  const std::vector<FoldedNameRule>& kill_from() const { return rules_.kill_from_; }
  const std::vector<FoldedNameRule>& kill_to() const { return rules_.kill_to_; }
  const std::vector<FoldedNameRule>& kill_subject() const { return rules_.kill_subject_; }
  const std::vector<FoldedAreaRule>& area_kill() const { return rules_.area_kill_; }
  const std::vector<FoldedNameRule>& kill_kludge() const { return rules_.kill_kludge_; }
  int KillText(const std::string& text, bool is_netmail) const {
    // No rules gives -1, the same answer LastMatch gives when nothing matches.
    if (rules_.kill_text_.empty()) return -1;
    return rules_.matcher_.LastMatch(set_.coding, reinterpret_cast<const uint8_t*>(text.data()),
                                     text.size(), is_netmail);
  }
  std::string ShownText(int rule) const {
    // The matcher's rule number indexes kill_text_ directly, because Build keeps a slot for every
    // KILLTEXT rule.
    return codec_.Encode(rules_.kill_text_[static_cast<size_t>(rule)].text);
  }

 private:
  const KillRules& rules_;
  const SetTables& set_;
  const CharsetCodec& codec_;
};

void KillRules::Build(const Configuration& config) {
  *this = KillRules();
  // Kept for Test, which reads the configuration again for each message when there are no
  // character sets.
  config_ = &config;
  charsets_ = config.CharsetsNamed();
  if (!charsets_) {
    matcher_.Build(config.kill_text);
    return;
  }

  // Every set's tables; one that cannot be loaded is read as the mail set.
  for (size_t i = 0; i < kCharsetCount; ++i) codecs_[i] = CharsetCodec::Load(static_cast<Charset>(i));
  auto loaded = [&](Charset set) { return codecs_[static_cast<size_t>(set)].has_value(); };
  mail_set_ = config.MailCharset();
  if (!loaded(mail_set_)) {
    problems_.push_back({0, "character set " + std::string(CharsetName(mail_set_)) +
                                " cannot be loaded (iconv): mail is read as LATIN-1"});
    mail_set_ = Charset::kLatin1;
  }
  for (size_t i = 0; i < kCharsetCount; ++i) {
    const auto set = static_cast<Charset>(i);
    sets_[i].read_as = loaded(set) ? set : mail_set_;
    // The configured mail set was already reported above. The test asks config rather than
    // mail_set_, which may have become LATIN-1 by now.
    if (!loaded(set) && set != config.MailCharset()) {
      problems_.push_back({0, "character set " + std::string(CharsetName(set)) +
                                  " cannot be loaded (iconv): its mail is read as " +
                                  std::string(CharsetName(mail_set_))});
    }
  }
  // CodecOf goes through read_as, so it can be used only once the loop above has filled sets_.
  const CharsetCodec& file_set = CodecOf(config.RuleCharset());
  const CharsetCodec& mail_set = CodecOf(mail_set_);

  // A rule text: read in the file's set, cut to max characters, folded.
  auto read = [&](const std::string& written, size_t max, std::u32string* folded) {
    *folded = file_set.Decode(written);
    // Checked before the cut, so an invalid byte beyond max characters still rejects the whole
    // rule.
    if (std::any_of(folded->begin(), folded->end(), [](char32_t c) { return c >= kNotACharacter; })) {
      return Reading::kInvalid;
    }
    folded->resize(std::min(folded->size(), max));
    for (char32_t& c : *folded) c = UnicodeUpper(c);
    // Tested on the folded text: it is the capitals that the mail set must be able to write.
    const bool writable = std::all_of(folded->begin(), folded->end(),
                                      [&](char32_t c) { return mail_set.CanWrite(c); });
    return writable ? Reading::kFine : Reading::kUnwritable;
  };
  auto note = [&](Reading reading, std::string_view keyword, int line) {
    const std::string mail(CharsetName(mail_set_));
    if (reading == Reading::kInvalid) {
      problems_.push_back({line, std::string(keyword) + " text is no valid " +
                                     std::string(CharsetName(file_set.charset())) +
                                     ": rule left out"});
    } else if (reading == Reading::kUnwritable) {
      problems_.push_back({line, std::string(keyword) + " text cannot be written in " + mail +
                                     ": left out for " + mail + " mail"});
    }
  };
  auto fold_names = [&](const std::vector<TextRule>& table, std::string_view keyword,
                        std::vector<FoldedNameRule>* out) {
    for (const TextRule& rule : table) {
      FoldedNameRule folded{rule.scope, {}};
      const Reading reading = read(rule.written, rule.max_length, &folded.text);
      note(reading, keyword, rule.line);
      // An unwritable text stays in the table, since mail in another set may hold it; only an
      // invalid one is dropped.
      if (reading != Reading::kInvalid) out->push_back(std::move(folded));
    }
  };
  fold_names(config.kill_from, "KILLFROM", &kill_from_);
  fold_names(config.kill_to, "KILLTO", &kill_to_);
  fold_names(config.kill_subject, "KILLSUBJECT", &kill_subject_);
  fold_names(config.kill_kludge, "KILLKLUDGE", &kill_kludge_);
  for (const AreaRule& rule : config.area_kill) {
    FoldedAreaRule folded;
    const Reading area = read(rule.area_written, kAreaNameMax, &folded.area);
    const Reading sender = read(rule.sender_written, kNameRuleMax, &folded.sender);
    // Reading is ordered from fine to invalid, so the larger value is the worse one and the line
    // gets a single note even if both texts have trouble.
    note(std::max(area, sender), "AREAKILL", rule.line);
    if (area != Reading::kInvalid && sender != Reading::kInvalid) area_kill_.push_back(std::move(folded));
  }
  for (const TextRule& rule : config.kill_text) {
    SymbolRule folded{rule.scope, {}};
    const Reading reading = read(rule.written, rule.max_length, &folded.text);
    note(reading, "KILLTEXT", rule.line);
    // The slot is kept although the text is emptied. Dropping it would shift the numbers of later
    // rules: with the second of three rules invalid, the third must still be number 2.
    if (reading == Reading::kInvalid) folded.text.clear();  // never matches
    kill_text_.push_back(std::move(folded));
  }

  // In the order of the file's lines, as the operator reads them.
  std::stable_sort(problems_.begin(), problems_.end(),
                   [](const ConfigProblem& a, const ConfigProblem& b) { return a.line < b.line; });

  matcher_.Build(kill_text_);
  // Has to follow matcher_.Build: a coding maps bytes to the symbol classes that Build assigns,
  // and a rebuilt matcher may number them differently.
  for (SetTables& set : sets_) set.coding = matcher_.CodingFor(*codecs_[static_cast<size_t>(set.read_as)]);
}

Charset KillRules::CharsetOf(const std::string& text) const {
  std::optional<Charset> chrs, codepage;
  bool chrs_seen = false, codepage_seen = false, ibmpc = false;
  for (size_t at = text.find('\x01'); at != std::string::npos && !(chrs_seen && codepage_seen);
       at = text.find('\x01', at + 1)) {
    const std::string_view kludge = std::string_view(text).substr(at + 1);
    if (!chrs_seen && StartsNoCase(kludge, "CHRS:")) {
      // Set before the name is looked up, so the first CHRS kludge decides even when its name is
      // unknown; a later one is not consulted. CODEPAGE below works the same way.
      chrs_seen = true;
      const std::string_view word = KludgeWord(kludge.substr(5));
      chrs = CharsetByName(word);
      // The length test makes this the whole word, so a longer name that merely begins with IBMPC
      // does not give way to CODEPAGE.
      ibmpc = StartsNoCase(word, "IBMPC") && word.size() == 5;
    } else if (!codepage_seen && StartsNoCase(kludge, "CODEPAGE:")) {
      codepage_seen = true;
      codepage = CharsetByCodepage(KludgeWord(kludge.substr(9)));
    }
  }
  // IBMPC names the PC's sets in general: a CODEPAGE kludge says which.
  if (chrs && !(ibmpc && codepage)) return *chrs;
  // Reached when CHRS is absent or unknown, or is IBMPC beside a known code page. With an unknown
  // code page, codepage is empty and the set found for IBMPC, if there is one, has already been
  // returned.
  if (codepage) return *codepage;
  return mail_set_;
}

MatchResult KillRules::Test(const PackedMessage& message) const {
  if (!charsets_) return TestMessage(*config_, matcher_, message);
  const SetTables& set = sets_[static_cast<size_t>(CharsetOf(message.text))];
  // The temporary view lives until Evaluate returns, which is as long as its references are
  // needed.
  return rule_evaluation::Evaluate(FoldedRules(*this, set), message);
}

}  // namespace js
