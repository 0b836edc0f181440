// Reading JUNKSIFT.CFG: the line parser and the file reader.
//
// A line is taken as written (bytes, no decoding), cut to 255 characters,
// its TABs widened to eight blanks each and its trailing blanks removed.
// The keyword is the first word of an upper-case copy; values that keep
// their case (names, commands, paths) come from the line as written, rule
// texts are stored upper case.  A line that cannot be used, or is not
// taken as written, is noted with the reason; the run goes on with what
// was taken.
#include "config/config_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "config/config_keywords.h"
#include "support/charset.h"
#include "support/edit_distance.h"
#include "support/number_text.h"
#include "support/paths.h"
#include "support/text_layout.h"
#include "support/text_lines.h"
#include "support/unicode_case.h"
#include "support/upper_case.h"
#include "support/words.h"

namespace js {
namespace {

constexpr size_t kMaxLine = 255;
constexpr size_t kTabWidth = 8;

// Every TAB becomes eight blanks at its own place (no tab stops); the
// result is cut to 255 characters, as the line was before.  *cut tells
// whether anything was lost.
std::string ExpandTabs(std::string_view line, bool* cut) {
  std::string out;
  out.reserve(kMaxLine);
  *cut = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\t') {
      out.append(kTabWidth, ' ');
    } else {
      out.push_back(line[i]);
    }
    if (out.size() >= kMaxLine) {
      *cut = out.size() > kMaxLine || i + 1 < line.size();
      out.resize(kMaxLine);
      break;
    }
  }
  return out;
}

// The scope of a rule line from its upper-case second word: N... netmail,
// E... echomail, anything else (also no word at all) both.
RuleScope ScopeOf(const std::string& second_word) {
  const char first = second_word.empty() ? ' ' : second_word[0];
  if (first == 'N') return kScopeNetmail;
  if (first == 'E') return kScopeEchomail;
  return kScopeBoth;
}

// Scope words an operator writes on purpose; any other word is still
// taken (by its first letter), but is most likely the first word of the
// text with the scope word forgotten.
bool IsKnownScopeWord(const std::string& upper_word) {
  static constexpr std::array<std::string_view, 10> kWords = {
      "N", "NET", "NETMAIL", "E", "ECHO", "ECHOMAIL", "B", "BOTH", "ALL", "*"};
  return std::find(kWords.begin(), kWords.end(), upper_word) != kWords.end();
}

std::string ScopeName(RuleScope scope) {
  switch (scope) {
    case kScopeNetmail: return "N (netmail)";
    case kScopeEchomail: return "E (echomail)";
    case kScopeBoth: break;
  }
  return "B (both)";
}

// The line with its first word removed (the blanks around it stay) and
// then its leading blanks removed.
std::string RestAfterFirstWord(std::string_view line) {
  return TrimLeft(DeleteWord(line, 1));
}

// Text of a rule as written: what follows the keyword and the scope word,
// without blanks at either end.
std::string WrittenRuleText(std::string_view line) {
  return TrimRight(TrimLeft(DeleteWord(DeleteWord(line, 1), 1)));
}

// Text of a rule: as written, upper case (not yet cut).
std::string RuleText(std::string_view line) { return UpCaseText(WrittenRuleText(line)); }

// value cut to max; a note when that lost something.
std::string CutNoted(const std::string& value, size_t max, const char* what,
                     ConfigProblems* problems) {
  if (value.size() > max) {
    problems->push_back(std::string(what) + " cut to " + std::to_string(max) +
                        " characters: " + value.substr(0, max));
  }
  return Cut(value, max);
}

// A directory or file setting: the second word as written, made absolute
// against the current directory.  Host paths are case-sensitive, so the
// case stays; and the word is taken whole (not cut to 80 as WordAt does),
// since a cut path names another file.
std::string ExpandedPathSetting(std::string_view line, std::string_view current_dir,
                                const std::string& keyword, ConfigProblems* problems) {
  const std::string rest = RestAfterFirstWord(line);
  const size_t blank = rest.find(' ');
  if (rest.empty()) problems->push_back(keyword + " needs a path: the home directory was taken");
  if (blank != std::string::npos) {
    problems->push_back("words after the path are ignored: " + TrimLeft(rest.substr(blank)));
  }
  return ExpandPath(current_dir, rest.substr(0, blank));
}

// A directory setting ends in "/" (the root keeps its single one).  Only
// "/" counts: on the host a directory name may well end in ":".
std::string WithTrailingSlash(std::string path) {
  if (path.empty() || path.back() != '/') path.push_back('/');
  return path;
}

uint16_t Low16(int32_t value) { return static_cast<uint16_t>(value); }

// True when text is a run of 1 to 5 digits worth at most 65535.
bool IsAddressNumber(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return std::stoi(std::string(text)) <= 65535;
}

// [zone:][net/]node[.point], without the domain.
bool IsAddressText(std::string_view v) {
  if (size_t colon = v.find(':'); colon != std::string_view::npos) {
    if (!IsAddressNumber(v.substr(0, colon))) return false;
    v.remove_prefix(colon + 1);
  }
  if (size_t slash = v.find('/'); slash != std::string_view::npos) {
    if (!IsAddressNumber(v.substr(0, slash))) return false;
    v.remove_prefix(slash + 1);
  }
  const size_t dot = v.find('.');
  if (!IsAddressNumber(v.substr(0, dot))) return false;
  return dot == std::string_view::npos || IsAddressNumber(v.substr(dot + 1));
}

// ADDRESS zone:net/node.point[@domain].  Zone and net keep their earlier
// values when the text does not give them; node and point are always set.
void ApplyAddress(std::string_view line, FtnAddress* address, ConfigProblems* problems) {
  std::string v = TrimLeft(TrimRight(DeleteWord(line, 1)));
  if (size_t at = v.find('@'); at != std::string::npos) v.erase(at);
  if (!IsAddressText(v)) {
    problems->push_back("not an address zone:net/node.point: " + v + " (parts that are no "
                        "number count as 0)");
  }
  if (size_t colon = v.find(':'); colon != std::string::npos) {
    address->zone = Low16(TextToNumber(std::string_view(v).substr(0, colon)));
    v.erase(0, colon + 1);
  }
  if (size_t slash = v.find('/'); slash != std::string::npos) {
    address->net = Low16(TextToNumber(std::string_view(v).substr(0, slash)));
    v.erase(0, slash + 1);
  }
  if (v.find('.') == std::string::npos) v += ".0";
  const size_t dot = v.find('.');
  address->node = Low16(TextToNumber(std::string_view(v).substr(0, dot)));
  address->point = Low16(TextToNumber(std::string_view(v).substr(dot + 1)));
}

// UNPACK / PACKER: the type word must be one of the twelve names exactly;
// the slot gets the first 40 characters of the command as written.
void ApplyArchiverCommand(std::string_view line, const std::string& keyword,
                          const std::string& type_word, ArchiverCommands* commands,
                          ConfigProblems* problems) {
  for (int type = 1; type <= kArchiveTypeCount; ++type) {
    if (type_word == ArchiveTypeName(type)) {
      const std::string rest = TrimLeft(DeleteWord(DeleteWord(line, 1), 1));
      if (rest.empty()) problems->push_back(keyword + " " + type_word + " without a command");
      (*commands)[type] = CutNoted(rest, kCommandMax, "command", problems);
      return;
    }
  }
  std::string types;
  for (int type = 1; type <= kArchiveTypeCount; ++type) types += " " + ArchiveTypeName(type);
  problems->push_back((type_word.empty() ? keyword + " without an archive type"
                                         : "unknown archive type " + type_word) +
                      "; the types are" + types);
}

// The first max characters of a text written in set (UTF-8: whole
// sequences, a broken byte counting as one).
std::string CutCharacters(std::string_view text, size_t max, Charset set) {
  if (set != Charset::kUtf8) return Cut(text, max);
  size_t at = 0;
  for (size_t n = 0, used = 0; at < text.size() && n < max; at += used, ++n) {
    DecodeUtf8(reinterpret_cast<const uint8_t*>(text.data()) + at, text.size() - at, &used);
  }
  return std::string(text.substr(0, at));
}

// A rule text too long for its record.  Without character sets it is cut
// in bytes after upper-casing; with them the rule is read from the text as
// written, in characters of the file's set (see KillRules), so that is
// what is counted and shown.
std::string RuleCutNoted(const std::string& upper, const std::string& written, size_t max,
                         const char* what, const Configuration& config, ConfigProblems* problems) {
  if (!config.CharsetsNamed()) return CutNoted(upper, max, what, problems);
  const std::string kept = CutCharacters(written, max, config.RuleCharset());
  if (kept.size() < written.size()) {
    problems->push_back(std::string(what) + " cut to " + std::to_string(max) +
                        " characters: " + kept);
  }
  return Cut(upper, max);
}

// True (and said) when a rule table holds all the rules it may.
bool TableFull(size_t rules, const KeywordRow& row, ConfigProblems* problems) {
  if (rules < row.capacity) return false;
  problems->push_back(std::string(row.keyword) + " table full (" + std::to_string(row.capacity) +
                      " rules): line dropped");
  return true;
}

// A rule line of a kRule keyword.  A kind whose rules cannot be without
// text (no empty_text_matches) needs a word after its scope word.
void AppendRule(std::string_view line, const std::string& second, const KeywordRow& row,
                const Configuration& config, int line_number, std::vector<TextRule>* rules,
                ConfigProblems* problems) {
  const std::string keyword(row.keyword);
  if (row.empty_text_matches.empty() && WordAt(line, 3).empty()) {
    problems->push_back(keyword + " without text: line dropped");
    return;
  }
  if (TableFull(rules->size(), row, problems)) return;
  const RuleScope scope = ScopeOf(second);
  const std::string text = RuleText(line);
  const std::string written = WrittenRuleText(line);
  const std::string empty_matches(row.empty_text_matches);
  // With character sets the text is shown as written: the program's table
  // would garble its letters.
  const std::string& shown = config.CharsetsNamed() ? written : text;
  if (second.empty()) {
    problems->push_back(keyword + " without scope word and text: the rule matches only " +
                        empty_matches);
  } else if (!IsKnownScopeWord(second)) {
    problems->push_back("unknown scope word " + second + ", taken as " + ScopeName(scope) +
                        (text.empty() ? ", and the rule matches only " + empty_matches
                                      : ", and the text is " + shown) +
                        "; write N, E or B before the text");
  } else if (text.empty()) {
    problems->push_back(keyword + " without text: the rule matches only " + empty_matches);
  }
  rules->push_back(TextRule{scope,
                            RuleCutNoted(text, written, row.max_length, "text", config, problems),
                            written, line_number, row.max_length});
}

// A rule line of a kAllowRule keyword: everything after the keyword is
// the name or mask.  An allow rule without text would keep nothing (or,
// for a mask, everything): the line is dropped.
void AppendAllowRule(std::string_view line, const KeywordRow& row, const Configuration& config,
                     int line_number, std::vector<TextRule>* rules, ConfigProblems* problems) {
  const std::string keyword(row.keyword);
  const std::string written = TrimRight(RestAfterFirstWord(line));
  if (written.empty()) {
    problems->push_back(keyword + " without text: line dropped");
    return;
  }
  if (TableFull(rules->size(), row, problems)) return;
  rules->push_back(
      TextRule{kScopeBoth,
               RuleCutNoted(UpCaseText(written), written, row.max_length, "text", config, problems),
               written, line_number, row.max_length});
}

void ApplyAreaKill(std::string_view line, const KeywordRow& row, const Configuration& config,
                   int line_number, std::vector<AreaRule>* table, ConfigProblems* problems) {
  if (TableFull(table->size(), row, problems)) return;
  const std::string r = RestAfterFirstWord(line);
  AreaRule rule;
  rule.area_written = r.substr(0, r.find(' '));
  rule.sender_written = TrimRight(TrimLeft(DeleteWord(r, 1)));
  rule.line = line_number;
  rule.area = RuleCutNoted(UpCaseText(WordAt(r, 1)), rule.area_written, kAreaNameMax, "area name",
                           config, problems);
  rule.sender = RuleCutNoted(UpCaseText(rule.sender_written), rule.sender_written, kNameRuleMax,
                             "sender name", config, problems);
  if (rule.area.empty()) {
    problems->push_back(std::string(row.keyword) + " without area and sender name");
  } else if (rule.sender.empty()) {
    problems->push_back(std::string(row.keyword) +
                        " without sender name: the rule matches only an empty name");
  }
  table->push_back(std::move(rule));
}

// CHARSET and CONFIGCHARSET name a set as CHRS kludges do, in any case (a
// level number after the name, as a CHRS kludge has it, is allowed).  A
// line that names no set the program knows is dropped.
void ApplyCharset(std::string_view line, const std::string& keyword,
                  std::optional<Charset>* setting, ConfigProblems* problems) {
  const std::string name = WordAt(line, 2);
  const std::string more = TrimLeft(DeleteWord(DeleteWord(line, 1), 1));
  std::optional<Charset> set = CharsetByName(name);
  if (!set) {
    std::string names;
    for (size_t i = 0; i < kCharsetCount; ++i) {
      names += " " + std::string(CharsetName(static_cast<Charset>(i)));
    }
    problems->push_back((name.empty() ? keyword + " without a character set"
                                      : "unknown character set " + name) +
                        ": line dropped; the sets are" + names);
    return;
  }
  *setting = set;
  if (!more.empty() && !(more.size() == 1 && more[0] >= '1' && more[0] <= '4')) {
    problems->push_back("words after the character set are ignored: " + more);
  }
}

// Bytes that have no place in a text line: control characters other than
// TAB (the line end and Ctrl-Z never reach here).
void NoteControlCharacters(std::string_view line, ConfigProblems* problems) {
  for (unsigned char c : line) {
    if ((c < 0x20 && c != '\t') || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", c);
      problems->push_back(std::string("control character ") + hex + " in the line");
      return;
    }
  }
}

// The known keyword nearest to word (fewest edits; the first of the
// table among equals).
std::string NearestKeyword(std::string_view word) {
  std::string best;
  size_t best_distance = 0;
  for (const KeywordRow& row : ConfigKeywords()) {
    const size_t distance = EditDistance(word, row.keyword);
    if (best.empty() || distance < best_distance) {
      best = row.keyword;
      best_distance = distance;
    }
  }
  return best;
}

// Reads the arguments of a line whose keyword is row's, as its row says,
// into the setting or table the row names.  line is the widened line as
// written, second its second word upper case.
void ApplyKeyword(const KeywordRow& row, const std::string& line, const std::string& second,
                  std::string_view current_dir, int line_number, Configuration* config,
                  ConfigProblems* problems) {
  const std::string keyword(row.keyword);
  switch (row.arguments) {
    case KeywordArguments::kNone:
      config->*std::get<bool Configuration::*>(row.target) = true;
      if (!second.empty()) problems->push_back("words after " + keyword + " are ignored");
      return;
    case KeywordArguments::kDirectory:
      config->*std::get<std::string Configuration::*>(row.target) =
          WithTrailingSlash(ExpandedPathSetting(line, current_dir, keyword, problems));
      return;
    case KeywordArguments::kFile:
      config->*std::get<std::string Configuration::*>(row.target) =
          ExpandedPathSetting(line, current_dir, keyword, problems);
      return;
    case KeywordArguments::kPersonName: {
      const std::string name = RestAfterFirstWord(line);
      if (name.empty()) problems->push_back(keyword + " without a name: the name is empty");
      config->*std::get<std::string Configuration::*>(row.target) =
          CutNoted(name, kPersonNameMax, "name", problems);
      return;
    }
    case KeywordArguments::kCount:
      // Digits only; anything else leaves the setting as it was.
      if (!second.empty() && second.find_first_not_of("0123456789") == std::string::npos) {
        config->*std::get<int32_t Configuration::*>(row.target) = TextToNumber(second);
      } else {
        problems->push_back(keyword + " needs a number of " + std::string(row.unit) +
                            ": line dropped");
      }
      return;
    case KeywordArguments::kAddress: {
      FtnAddress& address = config->*std::get<FtnAddress Configuration::*>(row.target);
      ApplyAddress(line, &address, problems);
      config->own_addresses.push_back(address);
      return;
    }
    case KeywordArguments::kAka: {
      // Zone and net default to the main address's, as a later ADDRESS
      // line's would.
      FtnAddress address = config->own_address;
      ApplyAddress(line, &address, problems);
      (config->*std::get<std::vector<FtnAddress> Configuration::*>(row.target)).push_back(address);
      return;
    }
    case KeywordArguments::kArchiverCommand:
      ApplyArchiverCommand(line, keyword, second,
                           &(config->*std::get<ArchiverCommands Configuration::*>(row.target)),
                           problems);
      return;
    case KeywordArguments::kRule:
      AppendRule(line, second, row, *config, line_number,
                 &(config->*std::get<std::vector<TextRule> Configuration::*>(row.target)),
                 problems);
      return;
    case KeywordArguments::kAllowRule:
      AppendAllowRule(line, row, *config, line_number,
                      &(config->*std::get<std::vector<TextRule> Configuration::*>(row.target)),
                      problems);
      return;
    case KeywordArguments::kAreaRule:
      ApplyAreaKill(line, row, *config, line_number,
                    &(config->*std::get<std::vector<AreaRule> Configuration::*>(row.target)),
                    problems);
      return;
    case KeywordArguments::kCharset:
      ApplyCharset(line, keyword,
                   &(config->*std::get<std::optional<Charset> Configuration::*>(row.target)),
                   problems);
      return;
  }
}

}  // namespace

bool IsInboundSwitch(std::string_view parameter) {
  return UpCaseText(parameter).find("/INBOUND") != std::string::npos &&
         std::count(parameter.begin(), parameter.end(), '/') == 1;
}

void BeginConfiguration(const std::vector<std::string>& args, Configuration* config) {
  config->inbound_mode = args.size() >= 2 && IsInboundSwitch(args[1]);
  for (std::string& command : config->unpack_commands) command.clear();
  for (std::string& command : config->pack_commands) command.clear();
  for (const KeywordRow& row : ConfigKeywords()) {
    if (row.arguments == KeywordArguments::kRule || row.arguments == KeywordArguments::kAllowRule) {
      (config->*std::get<std::vector<TextRule> Configuration::*>(row.target)).clear();
    } else if (row.arguments == KeywordArguments::kAreaRule) {
      (config->*std::get<std::vector<AreaRule> Configuration::*>(row.target)).clear();
    }
  }
  config->own_address = FtnAddress{};
  config->own_addresses.clear();
  config->charset.reset();
  config->config_charset.reset();
}

ConfigProblems ApplyConfigurationLine(std::string_view raw_line, std::string_view current_dir,
                                      Configuration* config, int line_number) {
  ConfigProblems problems;
  bool cut = raw_line.size() > kMaxLine;
  bool tabs_cut = false;
  const std::string line =
      TrimRight(ExpandTabs(raw_line.substr(0, std::min(raw_line.size(), kMaxLine)), &tabs_cut));
  if (line.empty() || line[0] == '%') return problems;
  if (cut || tabs_cut) {
    problems.push_back("line longer than 255 characters" +
                       std::string(cut ? "" : " once its TABs are widened") +
                       ": the rest is dropped");
  }
  NoteControlCharacters(line, &problems);

  const std::string upper = UpCaseText(line);
  const std::string keyword = WordAt(upper, 1);
  const std::string second = WordAt(upper, 2);
  const KeywordRow* row = FindKeyword(keyword);
  if (row != nullptr) {
    ApplyKeyword(*row, line, second, current_dir, line_number, config, &problems);
  } else if (keyword[0] == '%') {
    problems.push_back("a comment needs its % in the first column: line dropped");
  } else {
    problems.push_back("unknown keyword " + keyword + " (nearest: " + NearestKeyword(keyword) +
                       "): line dropped");
  }
  return problems;
}

namespace {

// The lines of the file, without their line ends (see ReadConfiguration).
// Characters past 255 are dropped up to the line end; one more is kept, so
// the line parser sees that the line was longer.
Status ReadLines(File& file, std::vector<std::string>* lines, bool* byte_order_mark) {
  TextLineReader reader(
      file,
      TextLineOptions{.ctrl_z_ends = true, .max_line = kMaxLine + 1, .skip_byte_order_mark = true});
  std::string line;
  while (reader.Next(&line)) lines->push_back(line);
  *byte_order_mark = reader.byte_order_mark();
  return reader.status();
}

// True when a rule text holds a byte beyond ASCII: only then does the set
// it is read in matter.
bool HasNationalRuleText(const Configuration& config) {
  auto national = [](const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
  };
  auto any_in = [&](const auto& table) {
    return std::any_of(table.begin(), table.end(), [&](const auto& r) { return national(r.written); });
  };
  return any_in(config.kill_from) || any_in(config.kill_to) || any_in(config.kill_subject) ||
         any_in(config.kill_kludge) || any_in(config.kill_text) ||
         std::any_of(config.area_kill.begin(), config.area_kill.end(), [&](const AreaRule& r) {
           return national(r.area_written) || national(r.sender_written);
         });
}

// The keyword of a raw line, as ApplyConfigurationLine finds it.
std::string KeywordOf(std::string_view raw_line) {
  bool cut = false;
  return WordAt(UpCaseText(ExpandTabs(raw_line.substr(0, std::min(raw_line.size(), kMaxLine)), &cut)), 1);
}

}  // namespace

ConfigResult ReadConfiguration(Host& host, const std::string& path,
                               const std::vector<std::string>& args, Configuration* config,
                               std::vector<ConfigProblem>* problems, Status* failure) {
  BeginConfiguration(args, config);
  Status ignored;
  if (failure == nullptr) failure = &ignored;

  // Read access only: a configuration the mail user may read but not
  // write, or one on a read-only file system, is fine; so is a pipe.
  std::unique_ptr<File> file;
  *failure = host.OpenFile(path, OpenMode::kReadAny, &file);
  if (!failure->ok()) {
    return failure->IsFileNotFound() ? ConfigResult::kMissing : ConfigResult::kUnreadable;
  }
  std::vector<std::string> lines;
  bool byte_order_mark = false;
  *failure = ReadLines(*file, &lines, &byte_order_mark);
  // Only read: every line is in memory already, so a failed close loses
  // nothing.
  (void)file->Close();
  if (!failure->ok()) return ConfigResult::kUnreadable;
  const std::string current_dir = host.CurrentDir();

  // The character sets first: how a rule text is read (and counted)
  // depends on them, wherever their lines stand.
  {
    Configuration sets;
    for (const std::string& line : lines) {
      const KeywordRow* row = FindKeyword(KeywordOf(line));
      if (row != nullptr && row->arguments == KeywordArguments::kCharset) {
        ApplyConfigurationLine(line, current_dir, &sets);
      }
    }
    config->charset = sets.charset;
    config->config_charset = sets.config_charset;
  }
  const std::optional<Charset> charset = config->charset, config_charset = config->config_charset;

  const size_t first_problem = problems != nullptr ? problems->size() : 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int line_number = static_cast<int>(i + 1);
    ConfigProblems found = ApplyConfigurationLine(lines[i], current_dir, config, line_number);
    if (problems != nullptr) {
      for (std::string& why : found) problems->push_back(ConfigProblem{line_number, std::move(why)});
    }
  }
  // A later CHARSET line wins, as the first pass found.
  config->charset = charset;
  config->config_charset = config_charset;
  if (byte_order_mark && problems != nullptr && config->RuleCharset() != Charset::kUtf8 &&
      HasNationalRuleText(*config)) {
    problems->insert(problems->begin() + static_cast<std::ptrdiff_t>(first_problem),
                     ConfigProblem{1, "the file is UTF-8 (it begins with a byte order mark), but "
                                      "its rule texts are read as " +
                                          std::string(CharsetName(config->RuleCharset())) +
                                          ": write CONFIGCHARSET UTF-8"});
  }
  return ConfigResult::kRead;
}

int LinesNotTaken(const std::vector<ConfigProblem>& problems) {
  int lines = 0;
  int last = 0;
  for (const ConfigProblem& problem : problems) {
    if (problem.line != last) ++lines;
    last = problem.line;
  }
  return lines;
}

}  // namespace js
