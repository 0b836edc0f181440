// The keyword table of JUNKSIFT.CFG.
#include "config/config_keywords.h"

#include <algorithm>
#include <array>

namespace js {
namespace {

using enum KeywordArguments;

constexpr std::array<KeywordRow, 20> kRows = {{
    {"SOUND", kNone, &Configuration::sound_on, "sound an alarm for every removed message"},
    {"NETMAIL", kDirectory, &Configuration::netmail_dir,
     "the netmail directory, where the report and returned netmail go"},
    {"INBOUND", kDirectory, &Configuration::inbound_dir,
     "where /INBOUND runs put the filtered packets"},
    {"LOGFILE", kFile, &Configuration::log_file_name, "the log file"},
    {"FROMNAME", kPersonName, &Configuration::from_name,
     "the sender name of the report and of returned netmail"},
    {"REPORTTO", kPersonName, &Configuration::report_to, "the recipient of the report"},
    {"NETRETURN", kNone, &Configuration::net_return,
     "answer every removed netmail message to its sender"},
    {"LOCKWAIT", kCount, &Configuration::lock_wait_seconds,
     "seconds to wait while another run holds the lock", "seconds"},
    {"BSYTIMEOUT", kCount, &Configuration::busy_timeout_hours,
     "hours after which a busy or call flag is reported as stale", "hours"},
    {"ADDRESS", kAddress, &Configuration::own_address, "your own FTN address"},
    {"UNPACK", kArchiverCommand, &Configuration::unpack_commands,
     "the command that unpacks a bundle of an archive type"},
    {"PACKER", kArchiverCommand, &Configuration::pack_commands,
     "the command that packs a bundle of an archive type"},
    {"KILLFROM",
     kRule,
     &Configuration::kill_from,
     "remove mail from this sender name",
     {},
     kKillFromCapacity,
     kNameRuleMax,
     "an empty name"},
    {"KILLTO",
     kRule,
     &Configuration::kill_to,
     "remove mail to this recipient name",
     {},
     kKillToCapacity,
     kNameRuleMax,
     "an empty name"},
    {"KILLSUBJECT",
     kRule,
     &Configuration::kill_subject,
     "remove mail with this subject",
     {},
     kKillSubjectCapacity,
     kSubjectRuleMax,
     "an empty subject"},
    {"AREAKILL",
     kAreaRule,
     &Configuration::area_kill,
     "remove echomail in this area from this sender name",
     {},
     kAreaKillCapacity},
    {"KILLKLUDGE",
     kRule,
     &Configuration::kill_kludge,
     "remove mail with this kludge line",
     {},
     kKillKludgeCapacity,
     kTextRuleMax,
     "an empty kludge line"},
    {"KILLTEXT",
     kRule,
     &Configuration::kill_text,
     "remove mail whose text holds this text anywhere",
     {},
     kKillTextCapacity,
     kTextRuleMax,
     ""},
    {"CHARSET", kCharset, &Configuration::charset,
     "the character set of mail without a CHRS kludge"},
    {"CONFIGCHARSET", kCharset, &Configuration::config_charset,
     "the character set the rule texts of this file are written in"},
}};

// The setting a row names has the type its arguments are read into, and a
// rule row gives its table's capacity (and a rule's text length).
constexpr bool TargetFitsArguments(const KeywordRow& row) {
  switch (row.arguments) {
    case kNone:
      return std::holds_alternative<bool Configuration::*>(row.target);
    case kDirectory:
    case kFile:
    case kPersonName:
      return std::holds_alternative<std::string Configuration::*>(row.target);
    case kCount:
      return std::holds_alternative<int32_t Configuration::*>(row.target);
    case kAddress:
      return std::holds_alternative<FtnAddress Configuration::*>(row.target);
    case kArchiverCommand:
      return std::holds_alternative<ArchiverCommands Configuration::*>(row.target);
    case kRule:
      return std::holds_alternative<std::vector<TextRule> Configuration::*>(row.target) &&
             row.capacity > 0 && row.max_length > 0;
    case kAreaRule:
      return std::holds_alternative<std::vector<AreaRule> Configuration::*>(row.target) &&
             row.capacity > 0;
    case kCharset:
      return std::holds_alternative<std::optional<Charset> Configuration::*>(row.target);
  }
  return false;
}
static_assert(std::all_of(kRows.begin(), kRows.end(), TargetFitsArguments),
              "a keyword's setting does not take what its arguments give");

}  // namespace

std::span<const KeywordRow> ConfigKeywords() {
  return kRows;
}

const KeywordRow* FindKeyword(std::string_view upper_word) {
  for (const KeywordRow& row : kRows) {
    if (row.keyword == upper_word) return &row;
  }
  return nullptr;
}

bool IsRuleTable(const KeywordRow& row) {
  return row.arguments == kRule || row.arguments == kAreaRule;
}

size_t RuleCount(const KeywordRow& row, const Configuration& config) {
  if (row.arguments == kRule)
    return (config.*std::get<std::vector<TextRule> Configuration::*>(row.target)).size();
  if (row.arguments == kAreaRule)
    return (config.*std::get<std::vector<AreaRule> Configuration::*>(row.target)).size();
  return 0;
}

}  // namespace js
