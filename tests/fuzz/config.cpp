// The configuration reader on any JUNKSIFT.CFG: read in pieces of any size
// it gives the same settings and the same notes on lines not taken as read
// whole, and whatever the lines say, every table and text stays within its
// limits, rule texts are upper case, paths are absolute, and the notes
// name the file's lines in order.
//
// Input: byte 0 picks the read piece size (1 to 256 bytes), the rest is
// the file.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "config/config_reader.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/memory_host.h"
#include "support/upper_case.h"

namespace {

using namespace js;

// Reads each input twice from the same in-memory file, first without a limit on the read size and
// then in small pieces. Settings and notes of the first reading are checked against the limits and
// the file's line count. The second must then equal the first, which is how those checks reach it
// too. The file has to be in the host before either reading.
const std::string kPath = "/var/lib/junksift/JUNKSIFT.CFG";

bool SameRules(const auto& a, const auto& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].scope != b[i].scope || a[i].text != b[i].text) return false;
  }
  return true;
}

// Only the members listed here are compared, so a new setting is covered by the two readings only
// once it is added to this function.
bool Same(const Configuration& a, const Configuration& b) {
  bool areas = a.area_kill.size() == b.area_kill.size();
  // Unequal sizes leave the flag false and the loop unentered, so b is not indexed past its end.
  for (size_t i = 0; areas && i < a.area_kill.size(); ++i) {
    areas = a.area_kill[i].area == b.area_kill[i].area &&
            a.area_kill[i].sender == b.area_kill[i].sender;
  }
  return areas && a.sound_on == b.sound_on && a.netmail_dir == b.netmail_dir &&
         a.inbound_dir == b.inbound_dir && a.log_file_name == b.log_file_name &&
         a.from_name == b.from_name && a.report_to == b.report_to && a.net_return == b.net_return &&
         a.busy_timeout_hours == b.busy_timeout_hours && a.own_address == b.own_address &&
         a.unpack_commands == b.unpack_commands && a.pack_commands == b.pack_commands &&
         SameRules(a.kill_from, b.kill_from) && SameRules(a.kill_to, b.kill_to) &&
         SameRules(a.kill_subject, b.kill_subject) && SameRules(a.kill_kludge, b.kill_kludge) &&
         SameRules(a.kill_text, b.kill_text) && a.inbound_mode == b.inbound_mode &&
         a.charset == b.charset && a.config_charset == b.config_charset;
}

template <typename Rules>
void CheckTable(const Rules& rules, size_t capacity, size_t max_text, const char* what) {
  FUZZ_CHECK(rules.size() <= capacity, what);
  for (const auto& rule : rules) {
    FUZZ_CHECK(rule.text.size() <= max_text, what);
    // Folding again must change nothing, which holds only for text already in upper case.
    FUZZ_CHECK(UpCaseText(rule.text) == rule.text, what);
    FUZZ_CHECK(rule.scope <= kScopeBoth, what);
  }
}

void CheckLimits(const Configuration& c) {
  CheckTable(c.kill_from, kKillFromCapacity, kNameRuleMax, "KILLFROM");
  CheckTable(c.kill_to, kKillToCapacity, kNameRuleMax, "KILLTO");
  CheckTable(c.kill_subject, kKillSubjectCapacity, kSubjectRuleMax, "KILLSUBJECT");
  CheckTable(c.kill_kludge, kKillKludgeCapacity, kTextRuleMax, "KILLKLUDGE");
  CheckTable(c.kill_text, kKillTextCapacity, kTextRuleMax, "KILLTEXT");
  // CheckTable lets empty texts pass, so this table needs a check of its own.
  for (const TextRule& rule : c.kill_text) FUZZ_CHECK(!rule.text.empty(), "KILLTEXT has text");
  FUZZ_CHECK(c.area_kill.size() <= kAreaKillCapacity, "AREAKILL");
  for (const AreaRule& rule : c.area_kill) {
    FUZZ_CHECK(rule.area.size() <= kAreaNameMax && rule.sender.size() <= kNameRuleMax,
               "AREAKILL texts");
    FUZZ_CHECK(UpCaseText(rule.area) == rule.area && UpCaseText(rule.sender) == rule.sender,
               "AREAKILL upper case");
  }
  // Types count from 1 and slot 0 is left unchecked; the last index is kArchiveTypeCount itself.
  for (int type = 1; type <= kArchiveTypeCount; ++type) {
    FUZZ_CHECK(c.unpack_commands[static_cast<size_t>(type)].size() <= kCommandMax &&
                   c.pack_commands[static_cast<size_t>(type)].size() <= kCommandMax,
               "command limit");
  }
  FUZZ_CHECK(c.from_name.size() <= kPersonNameMax && c.report_to.size() <= kPersonNameMax,
             "name limits");
  for (const std::string* dir : {&c.netmail_dir, &c.inbound_dir}) {
    // Empty is tested first because front and back need a character. A lone / passes both.
    FUZZ_CHECK(dir->empty() || (dir->front() == '/' && dir->back() == '/'),
               "directories are absolute and end in /");
  }
  FUZZ_CHECK(!c.log_file_name.empty(), "a log file name");
}

struct Read {
  Configuration config;
  std::vector<ConfigProblem> problems;
  Read(fuzz::MemoryHost& host, size_t max_read) {
    // The limit stays on the shared host until the next Read, so each one sets its own before
    // reading.
    host.max_read = max_read;
    // Any bytes must still give kRead: lines not taken end up in problems and do not fail the
    // reading.
    FUZZ_CHECK(ReadConfiguration(host, kPath, {"/mail/*.*", "/INBOUND"}, &config, &problems) ==
                   ConfigResult::kRead,
               "read");
  }
};

bool SameProblems(const std::vector<ConfigProblem>& a, const std::vector<ConfigProblem>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].line != b[i].line || a[i].why != b[i].why) return false;
  }
  return true;
}

// Each CR and each LF counts, so a CR LF pair counts twice and the bound is loose: "a\r\nb" allows
// 3 lines.
void CheckProblems(const std::vector<ConfigProblem>& problems, const std::string& file) {
  // At most one line per line end, plus a last one without.
  const int lines = 1 + static_cast<int>(std::count(file.begin(), file.end(), '\r') +
                                         std::count(file.begin(), file.end(), '\n'));
  // Starting at 1 rejects a line number of 0, and comparing with >= lets one line have several
  // notes.
  int last = 1;
  for (const ConfigProblem& problem : problems) {
    FUZZ_CHECK(problem.line >= last && problem.line <= lines, "notes in line order");
    FUZZ_CHECK(!problem.why.empty(), "a note says why");
    last = problem.line;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::MemoryHost* host = new fuzz::MemoryHost;
  if (size < 1) return 0;
  const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
  host->files[kPath] = file;
  const Read whole(*host, SIZE_MAX);
  CheckLimits(whole.config);
  CheckProblems(whole.problems, file);
  // Adding 1 turns byte values 0 to 255 into sizes 1 to 256, so a read size of 0 cannot occur.
  const Read pieces(*host, size_t{1} + data[0]);
  FUZZ_CHECK(Same(pieces.config, whole.config), "pieces read as whole");
  FUZZ_CHECK(SameProblems(pieces.problems, whole.problems), "pieces noted as whole");
  return 0;
}
