// The keyword table of JUNKSIFT.CFG.
#include "config/config_keywords.h"

#include <algorithm>
#include <array>

namespace js {
namespace {

using enum KeywordArguments;

// The size must equal the number of rows. One row too many does not compile, but a size too large
// does: the spare rows at the end get an empty keyword, kNone and a null bool member pointer,
// which the static_assert below accepts. The order matters beyond display, as the reader's search
// for the nearest keyword takes the first row among equals. An empty last text, as for KILLTEXT,
// makes the reader drop a line without text, while "an empty name" lets the rule in and only words
// the note about it.
constexpr std::array<KeywordRow, 31> kRows = {{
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
    {"AKA", kAka, &Configuration::own_addresses,
     "another FTN address of your system (never answered, never counted as a stranger's)"},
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
    {"KILLADDR",
     kRule,
     &Configuration::kill_addr,
     "remove mail from an origin address this mask matches",
     {},
     kAddressRuleCapacity,
     kAddressMaskMax,
     ""},
    {"KILLTOADDR",
     kRule,
     &Configuration::kill_to_addr,
     "remove netmail to a destination address this mask matches",
     {},
     kAddressRuleCapacity,
     kAddressMaskMax,
     ""},
    {"KEEPFROM",
     kAllowRule,
     &Configuration::keep_from,
     "keep mail from this sender name, whatever kill rule matches it",
     {},
     kAllowRuleCapacity,
     kNameRuleMax},
    {"KEEPADDR",
     kAllowRule,
     &Configuration::keep_addr,
     "keep mail from an origin address this mask matches, whatever kill rule matches it",
     {},
     kAllowRuleCapacity,
     kAddressMaskMax},
    {"KEEPAREA",
     kAllowRule,
     &Configuration::keep_area,
     "do not test echomail in the areas this mask matches",
     {},
     kAllowRuleCapacity,
     kAreaNameMax},
    {"FLOODLIMIT",
     kAllowRule,
     &Configuration::flood_limit,
     "from one origin, remove the messages into one echo area beyond the n-th in the last hours",
     {},
     kFloodRuleCapacity,
     kFloodRuleMax},
    {"CROSSPOST",
     kAllowRule,
     &Configuration::cross_post,
     "remove a text seen in more than n echo areas in the last hours from the (n+1)-th area on",
     {},
     kFloodRuleCapacity,
     kFloodRuleMax},
    {"STATSDAYS", kCount, &Configuration::stats_days,
     "days JUNKSIFT.DB keeps its run and removal rows for junksift --stats (90)", "days"},
    {"RETURNLIMIT", kCount, &Configuration::return_limit,
     "at most this many returned netmails per node in one run", "returns"},
    {"RETURNHEADERS", kNone, &Configuration::return_headers,
     "a returned netmail quotes the header lines and first ten text lines only"},
    {"CHARSET", kCharset, &Configuration::charset,
     "the character set of mail without a CHRS kludge"},
    {"CONFIGCHARSET", kCharset, &Configuration::config_charset,
     "the character set the rule texts of this file are written in"},
}};

// The setting a row names has the type its arguments are read into, and a
// rule row gives its table's capacity (and a rule's text length).
constexpr bool TargetFitsArguments(const KeywordRow& row) {
  // The reader fetches each target with std::get for the type its argument kind implies, which
  // throws at run time on a mismatch. Checking the same pairing here turns a wrong row into a
  // build error. A new argument kind needs a case here and one in the reader's switch.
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
    // AKA appends to a list, whereas ADDRESS overwrites one address and the reader adds that to
    // the same list itself.
    case kAka:
      return std::holds_alternative<std::vector<FtnAddress> Configuration::*>(row.target);
    // Both kinds fill TextRule tables. A capacity of 0 would make the reader call the table full
    // at the first rule, and max_length is the length it cuts the text to, so neither may be left
    // at its default of 0.
    case kRule:
    case kAllowRule:
      return std::holds_alternative<std::vector<TextRule> Configuration::*>(row.target) &&
             row.capacity > 0 && row.max_length > 0;
    // No max_length is asked for, because the reader cuts the two names of an area rule to
    // kAreaNameMax (60) and kNameRuleMax (35) instead.
    case kAreaRule:
      return std::holds_alternative<std::vector<AreaRule> Configuration::*>(row.target) &&
             row.capacity > 0;
    case kCharset:
      return std::holds_alternative<std::optional<Charset> Configuration::*>(row.target);
  }
  // Reached by a kind without a case above, so a row using one fails the assertion below.
  return false;
}
static_assert(std::all_of(kRows.begin(), kRows.end(), TargetFitsArguments),
              "a keyword's setting does not take what its arguments give");

}  // namespace

// The span views the constant table itself, so it and pointers to its rows stay valid for the
// whole run.
std::span<const KeywordRow> ConfigKeywords() {
  return kRows;
}

// Compares whole words, byte for byte: "KILLTO" does not find KILLTOADDR, and "killto" finds
// nothing, so the caller must upper-case first. An empty word gives nullptr, as no row has an
// empty keyword.
const KeywordRow* FindKeyword(std::string_view upper_word) {
  for (const KeywordRow& row : kRows) {
    if (row.keyword == upper_word) return &row;
  }
  return nullptr;
}

// Allow rows count as well, and with them FLOODLIMIT and CROSSPOST, which are read as kAllowRule.
// A new kind that fills a rule table must be added both here and in RuleCount, or its rules are
// counted as 0.
bool IsRuleTable(const KeywordRow& row) {
  return row.arguments == kRule || row.arguments == kAllowRule || row.arguments == kAreaRule;
}

// The std::get calls cannot throw for rows of the table, since the static_assert has tied each
// kind to its target type. With three KILLFROM lines taken, the KILLFROM row gives 3.
size_t RuleCount(const KeywordRow& row, const Configuration& config) {
  if (row.arguments == kRule || row.arguments == kAllowRule)
    return (config.*std::get<std::vector<TextRule> Configuration::*>(row.target)).size();
  if (row.arguments == kAreaRule)
    return (config.*std::get<std::vector<AreaRule> Configuration::*>(row.target)).size();
  // The same 0 as for an empty rule table; IsRuleTable tells the two apart. AKA ends here too,
  // although its target is a list.
  return 0;
}

}  // namespace js
