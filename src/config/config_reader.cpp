// Reading JUNKSIFT.CFG: the line parser and the file reader.
//
// A line is taken as written (bytes, no decoding), cut to 255 characters,
// its TABs widened to eight blanks each and its trailing blanks removed.
// The keyword is the first word of an upper-case copy; values that keep
// their case (names, commands, paths) come from the line as written, rule
// texts are stored upper case.  A line that cannot be used is dropped
// without a message.
#include "config/config_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/paths.h"
#include "support/text.h"

namespace js {
namespace {

constexpr size_t kMaxLine = 255;
constexpr size_t kTabWidth = 8;

// Every TAB becomes eight blanks at its own place (no tab stops); the
// result is cut to 255 characters, as the line was before.
std::string ExpandTabs(std::string_view line) {
  std::string out;
  out.reserve(kMaxLine);
  for (char c : line) {
    if (c == '\t') {
      out.append(kTabWidth, ' ');
    } else {
      out.push_back(c);
    }
    if (out.size() >= kMaxLine) {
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

// The line with its first word removed (the blanks around it stay) and
// then its leading blanks removed.
std::string RestAfterFirstWord(std::string_view line) {
  return TrimLeft(DeleteWord(line, 1));
}

// Text of a rule: what follows the keyword and the scope word, without
// blanks at either end, upper case, cut to the record's maximum.
std::string RuleText(std::string_view line, size_t max) {
  const std::string rest = TrimLeft(DeleteWord(DeleteWord(line, 1), 1));
  return Cut(UpCaseText(TrimRight(rest)), max);
}

// A directory or file setting: the second word as written, made absolute
// against the current directory.  Host paths are case-sensitive, so the
// case stays; and the word is taken whole (not cut to 80 as WordAt does),
// since a cut path names another file.
std::string ExpandedPathSetting(std::string_view line, std::string_view current_dir) {
  const std::string rest = RestAfterFirstWord(line);
  return ExpandPath(current_dir, rest.substr(0, rest.find(' ')));
}

// A directory setting ends in "/" (the root keeps its single one).  Only
// "/" counts: on the host a directory name may well end in ":".
std::string WithTrailingSlash(std::string path) {
  if (path.empty() || path.back() != '/') path.push_back('/');
  return path;
}

uint16_t Low16(int32_t value) { return static_cast<uint16_t>(value); }

// ADDRESS zone:net/node.point[@domain].  Zone and net keep their earlier
// values when the text does not give them; node and point are always set.
void ApplyAddress(std::string_view line, FtnAddress* address) {
  std::string v = TrimLeft(TrimRight(DeleteWord(line, 1)));
  if (size_t at = v.find('@'); at != std::string::npos) v.erase(at);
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
void ApplyArchiverCommand(std::string_view line, const std::string& type_word,
                          std::array<std::string, kArchiveTypeCount + 1>* commands) {
  for (int type = 1; type <= kArchiveTypeCount; ++type) {
    if (type_word == ArchiveTypeName(type)) {
      const std::string rest = TrimLeft(DeleteWord(DeleteWord(line, 1), 1));
      (*commands)[type] = Cut(rest, kCommandMax);
      return;
    }
  }
}

template <typename Rule>
void AppendRule(std::vector<Rule>* table, size_t capacity, RuleScope scope,
                std::string text) {
  if (table->size() >= capacity) return;
  table->push_back(Rule{scope, std::move(text)});
}

void ApplyAreaKill(std::string_view line, std::vector<AreaRule>* table) {
  if (table->size() >= kAreaKillCapacity) return;
  const std::string r = RestAfterFirstWord(line);
  AreaRule rule;
  rule.area = Cut(UpCaseText(WordAt(r, 1)), kAreaNameMax);
  rule.sender = Cut(UpCaseText(TrimRight(TrimLeft(DeleteWord(r, 1)))), kNameRuleMax);
  table->push_back(std::move(rule));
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
  config->kill_from.clear();
  config->kill_to.clear();
  config->kill_subject.clear();
  config->area_kill.clear();
  config->kill_kludge.clear();
  config->kill_text.clear();
  config->own_address = FtnAddress{};
}

void ApplyConfigurationLine(std::string_view raw_line, std::string_view current_dir,
                            Configuration* config) {
  const std::string line =
      TrimRight(ExpandTabs(raw_line.substr(0, std::min(raw_line.size(), kMaxLine))));
  if (line.empty() || line[0] == '%') return;

  const std::string upper = UpCaseText(line);
  const std::string keyword = WordAt(upper, 1);
  const std::string second = WordAt(upper, 2);

  if (keyword == "SOUND") {
    config->sound_on = true;
  } else if (keyword == "NETMAIL") {
    config->netmail_dir = WithTrailingSlash(ExpandedPathSetting(line, current_dir));
  } else if (keyword == "INBOUND") {
    config->inbound_dir = WithTrailingSlash(ExpandedPathSetting(line, current_dir));
  } else if (keyword == "LOGFILE") {
    config->log_file_name = ExpandedPathSetting(line, current_dir);
  } else if (keyword == "FROMNAME") {
    config->from_name = Cut(RestAfterFirstWord(line), kPersonNameMax);
  } else if (keyword == "REPORTTO") {
    config->report_to = Cut(RestAfterFirstWord(line), kPersonNameMax);
  } else if (keyword == "NETRETURN") {
    config->net_return = true;
  } else if (keyword == "ADDRESS") {
    ApplyAddress(line, &config->own_address);
  } else if (keyword == "UNPACK") {
    ApplyArchiverCommand(line, second, &config->unpack_commands);
  } else if (keyword == "PACKER") {
    ApplyArchiverCommand(line, second, &config->pack_commands);
  } else if (keyword == "KILLFROM") {
    AppendRule(&config->kill_from, kKillFromCapacity, ScopeOf(second),
               RuleText(line, kNameRuleMax));
  } else if (keyword == "KILLTO") {
    AppendRule(&config->kill_to, kKillToCapacity, ScopeOf(second),
               RuleText(line, kNameRuleMax));
  } else if (keyword == "KILLSUBJECT") {
    AppendRule(&config->kill_subject, kKillSubjectCapacity, ScopeOf(second),
               RuleText(line, kSubjectRuleMax));
  } else if (keyword == "AREAKILL") {
    ApplyAreaKill(line, &config->area_kill);
  } else if (keyword == "KILLKLUDGE") {
    AppendRule(&config->kill_kludge, kKillKludgeCapacity, ScopeOf(second),
               RuleText(line, kTextRuleMax));
  } else if (keyword == "KILLTEXT") {
    // A text rule needs a word after its scope word.
    if (WordAt(line, 3).empty()) return;
    AppendRule(&config->kill_text, kKillTextCapacity, ScopeOf(second),
               RuleText(line, kTextRuleMax));
  }
}

ConfigResult ReadConfiguration(Host& host, const std::string& path,
                               const std::vector<std::string>& args, Configuration* config) {
  BeginConfiguration(args, config);

  std::unique_ptr<File> file;
  if (!host.OpenFile(path, OpenMode::kRead, &file).ok() || !file) {
    return ConfigResult::kMissing;
  }
  const std::string current_dir = host.CurrentDir();

  // Lines end in CR LF; a bare LF (Linux editors) or a bare CR ends a line
  // as well.  Characters past 255 are dropped up to the line end.  A Ctrl-Z
  // ends the file, as DOS editors mark it.  The file is read in chunks, so
  // its size does not matter.
  std::string line;
  bool line_open = false;   // characters seen since the last line end
  bool after_cr = false;    // the previous character was a CR
  bool at_end = false;
  char buffer[4096];
  while (!at_end) {
    size_t got = 0;
    Status read = file->Read(buffer, sizeof buffer, &got);
    if (!read.ok()) return ConfigResult::kMissing;
    if (got == 0) break;
    for (size_t i = 0; i < got; ++i) {
      const char c = buffer[i];
      if (c == '\n' && after_cr) {  // the LF of a CR LF pair
        after_cr = false;
        continue;
      }
      after_cr = false;
      if (c == '\x1a') {
        at_end = true;
        break;
      }
      if (c == '\r' || c == '\n') {
        ApplyConfigurationLine(line, current_dir, config);
        line.clear();
        line_open = false;
        after_cr = (c == '\r');
        continue;
      }
      line_open = true;
      if (line.size() < kMaxLine) line.push_back(c);
    }
  }
  if (line_open) ApplyConfigurationLine(line, current_dir, config);
  file->Close();
  return ConfigResult::kRead;
}

}  // namespace js
