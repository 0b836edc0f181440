// Run settings and the six kill rule tables, read once from JUNKSIFT.CFG
// and read-only afterwards (except inbound_mode, which inbound relocation
// may switch off for the rest of the run).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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

enum RuleScope : uint8_t { kScopeNetmail = 0, kScopeEchomail = 1, kScopeBoth = 2 };

// Rule texts are stored upper case and cut to the record's maximum.
struct NameRule { RuleScope scope = kScopeBoth; std::string text; };     // 35
struct SubjectRule { RuleScope scope = kScopeBoth; std::string text; };  // 70
struct TextRule { RuleScope scope = kScopeBoth; std::string text; };     // 60
struct AreaRule { std::string area; std::string sender; };               // 60, 35

constexpr size_t kNameRuleMax = 35, kSubjectRuleMax = 70, kTextRuleMax = 60;
constexpr size_t kAreaNameMax = 60;
constexpr size_t kKillFromCapacity = 50, kKillToCapacity = 50,
                 kKillSubjectCapacity = 50, kAreaKillCapacity = 50,
                 kKillKludgeCapacity = 10, kKillTextCapacity = 1000;
constexpr size_t kCommandMax = 40;
// Field size of a directory or file setting in the DOS program.  Host
// paths are kept whole: a cut path would name another file.
constexpr size_t kDirSettingMax = 79;
constexpr size_t kPersonNameMax = 35;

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
  FtnAddress own_address;
  // Indexed by archive type 1-12; slot 0 unused.
  std::array<std::string, kArchiveTypeCount + 1> unpack_commands;
  std::array<std::string, kArchiveTypeCount + 1> pack_commands;

  std::vector<NameRule> kill_from;
  std::vector<NameRule> kill_to;
  std::vector<SubjectRule> kill_subject;
  std::vector<AreaRule> area_kill;
  std::vector<TextRule> kill_kludge;
  std::vector<TextRule> kill_text;

  bool inbound_mode = false;
};

}  // namespace js
