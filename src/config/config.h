// Run settings and the six kill rule tables, read once from JUNKSIFT.CFG
// and read-only afterwards (except inbound_mode, which inbound relocation
// may switch off for the rest of the run).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/charset.h"

namespace js {

struct FtnAddress {
  uint16_t zone = 0, net = 0, node = 0, point = 0;
  bool operator==(const FtnAddress&) const = default;
};

// Archive type codes 0-12; 0 = none recognised (and a bare packet).
enum ArchiveType : uint8_t {
  kArchiveNone = 0, kArchiveDwc = 1, kArchiveZoo = 2, kArchiveZip = 3,
  kArchiveArc = 4, kArchivePak = 5, kArchiveLzh = 6, kArchiveArj = 7,
  kArchiveSqz = 8, kArchiveRar = 9, kArchiveUc2 = 10, kArchiveJar = 11,
  kArchiveAce = 12,
};
constexpr int kArchiveTypeCount = 12;
// "???" for 0, "DWC".."ACE" for 1-12, empty above 12.
std::string ArchiveTypeName(int type);

constexpr size_t kNameRuleMax = 35, kSubjectRuleMax = 70, kTextRuleMax = 60;

enum RuleScope : uint8_t { kScopeNetmail = 0, kScopeEchomail = 1, kScopeBoth = 2 };

// A KILLFROM, KILLTO, KILLSUBJECT, KILLKLUDGE or KILLTEXT rule.  The text
// is stored upper case (through the program's table) and cut to
// max_length, the longest text its kind keeps (kNameRuleMax for names,
// kSubjectRuleMax for subjects, kTextRuleMax for kludge lines and texts).
// The reader also keeps the text as written on the line, uncut, and the
// line's number (0: made in memory): a configuration that names character
// sets takes its rules from those (see KillRules).
struct TextRule {
  RuleScope scope = kScopeBoth;
  std::string text;
  std::string written = {};
  int line = 0;
  size_t max_length = kTextRuleMax;
};
// An AREAKILL rule: the area name (up to kAreaNameMax) and the sender
// name (up to kNameRuleMax), kept as TextRule keeps its text.
struct AreaRule {
  std::string area;
  std::string sender;
  std::string area_written = {};
  std::string sender_written = {};
  int line = 0;
};

constexpr size_t kAreaNameMax = 60;
// How many rules each table takes: far beyond any real list, the bound
// only keeps a runaway generated file from eating the machine's memory.
// The tables grow with the rules they hold.
constexpr size_t kRuleTableCapacity = 100000;
constexpr size_t kKillFromCapacity = kRuleTableCapacity, kKillToCapacity = kRuleTableCapacity,
                 kKillSubjectCapacity = kRuleTableCapacity, kAreaKillCapacity = kRuleTableCapacity,
                 kKillKludgeCapacity = kRuleTableCapacity, kKillTextCapacity = kRuleTableCapacity;
// Address and allow rules: masks and names are kept as written (upper
// case) up to this many characters; the rules layer reads them.
constexpr size_t kAddressMaskMax = 80;
constexpr size_t kAddressRuleCapacity = 100000,
                 kAllowRuleCapacity = 100000;  // as kRuleTableCapacity
constexpr int32_t kDefaultReturnLimit = 3;
constexpr int32_t kDefaultStatsDays = 90;
// FLOODLIMIT and CROSSPOST lines: "<n> <hours> [area mask]".
constexpr size_t kFloodRuleCapacity = 1000, kFloodRuleMax = 100;
constexpr size_t kCommandMax = 40;
// Field size of a directory or file setting in the DOS program.  Host
// paths are kept whole: a cut path would name another file.
constexpr size_t kDirSettingMax = 79;
constexpr size_t kPersonNameMax = 35;

// One command per archive type 1-12; slot 0 unused.
using ArchiverCommands = std::array<std::string, kArchiveTypeCount + 1>;

struct Configuration {
  bool sound_on = false;
  // Paths keep their case (host file systems are case-sensitive).
  std::string netmail_dir;   // absolute, ends in "/", or empty
  std::string inbound_dir;   // absolute, ends in "/", or empty
  std::string log_file_name = "JUNKSIFT.LOG";
  std::string from_name = "Junksift Junkmail Manager";
  std::string report_to = "Sysop";
  bool net_return = false;
  // LOCKWAIT: how long a run waits for another run's lock, in seconds.
  int32_t lock_wait_seconds = 60;
  // BSYTIMEOUT: a busy or call flag older than this many hours is
  // reported as stale (the node is still left alone); 0: never.
  int32_t busy_timeout_hours = 12;
  FtnAddress own_address;
  // Every address of this system: each ADDRESS line's and each AKA line's,
  // in the order of the file (own_address is the last ADDRESS).
  std::vector<FtnAddress> own_addresses;
  // RETURNLIMIT: at most this many returned netmails per node in one run.
  int32_t return_limit = kDefaultReturnLimit;
  // RETURNHEADERS: a return quotes the header lines and the first ten
  // text lines only.
  bool return_headers = false;
  // Indexed by archive type 1-12; slot 0 unused.
  ArchiverCommands unpack_commands;
  ArchiverCommands pack_commands;

  std::vector<TextRule> kill_from;
  std::vector<TextRule> kill_to;
  std::vector<TextRule> kill_subject;
  std::vector<AreaRule> area_kill;
  std::vector<TextRule> kill_kludge;
  std::vector<TextRule> kill_text;
  // KILLADDR (origin) and KILLTOADDR (destination): the mask is the text,
  // as written (upper case); the rules layer parses it.
  std::vector<TextRule> kill_addr;
  std::vector<TextRule> kill_to_addr;
  // Allow rules, without scope word: KEEPFROM a sender name, KEEPADDR an
  // origin mask, KEEPAREA an area mask.
  std::vector<TextRule> keep_from;
  std::vector<TextRule> keep_addr;
  std::vector<TextRule> keep_area;
  // FLOODLIMIT and CROSSPOST lines, their arguments as written; the rules
  // layer reads them (rules/flood_rules.h).
  std::vector<TextRule> flood_limit;
  std::vector<TextRule> cross_post;
  // STATSDAYS: how many days JUNKSIFT.DB keeps its run and removal rows.
  int32_t stats_days = kDefaultStatsDays;

  // CHARSET: the set of mail without a CHRS kludge; CONFIGCHARSET: the set
  // the rule texts of this file are written in.  Without either, every
  // text is upper-cased through the program's table, as it always was.
  std::optional<Charset> charset;
  std::optional<Charset> config_charset;
  bool CharsetsNamed() const { return charset.has_value() || config_charset.has_value(); }
  Charset MailCharset() const { return charset.value_or(Charset::kCp437); }
  Charset RuleCharset() const { return config_charset.value_or(MailCharset()); }

  bool inbound_mode = false;
};

}  // namespace js
