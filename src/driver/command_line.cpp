/*
 * Turns the argument words into a CommandLine, or into the error lines that tell the user why not.
 * ParseOptions first splits the words by the option table; ParseCommandLine then copies the
 * results and tests which options may stand together, and the first test that fails decides the
 * message. The parameters left over are judged last, by ParameterProblems, and only for runs that
 * have not returned earlier. Options are looked up by their spelling, so the table, the lookups
 * and the help text have to be changed together.
 */
#include "driver/command_line.h"

#include <array>

#include "config/config_reader.h"
#include "driver/screen_texts.h"
#include "support/options.h"

namespace js {

namespace {

// The middle column says whether the option takes a value: it is true for the three that are read
// with Value() below. The array size is written out, so a new row needs a new count.
constexpr std::array<OptionSpec, 11> kOptions = {{
    {"--help", false, "-h"},
    {"--version", false, {}},
    {"--home", true, {}},
    {"--config", true, {}},
    {"--check", false, {}},
    {"--dry-run", false, {}},
    {"--quiet", false, {}},
    {"--explain", false, {}},
    {"--verbose", false, "-v"},
    {"--stats", false, {}},
    {"--days", true, {}},
}};
// Has to stay within four digits unless the length test on the --days text is widened too.
constexpr int kMaxStatsDays = 3660;

constexpr const char* kTryHelp = "Try 'junksift --help' for more information.";

// A lone "-" is too short to count, so it passes as an ordinary parameter.
bool LooksLikeOption(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

// A word like "/INBOUD": a slash and a name without further slashes, which
// no path the shell expands a mask into looks like.
bool LooksLikeSwitch(const std::string& word) {
  return word.size() > 1 && word[0] == '/' && word.find('/', 1) == std::string::npos;
}

// The lines for parameters that cannot be meant; none when they can.
std::vector<std::string> ParameterProblems(const std::vector<std::string>& params) {
  // Starts at 1 because params[0] is the mask.
  for (size_t i = 1; i < params.size(); ++i) {
    if (LooksLikeOption(params[i])) {
      return {"junksift: options go before the mask: " + params[i], kTryHelp};
    }
  }
  // Tested before the expanded-mask check, so that a mistyped switch such as "/INBOUD" is named as
  // one. "/var/spool/a.pkt" has a second slash and goes on to the tests below.
  if (params.size() == 2 && !IsInboundSwitch(params[1]) && LooksLikeSwitch(params[1])) {
    return {"junksift: unknown switch " + params[1] + " (the only switch is /INBOUND)",
            kTryHelp};
  }
  if (std::vector<std::string> lines = ExpandedMaskLines(params); !lines.empty()) return lines;
  // Catches what is left of the two-word case: a second word that is neither the switch, nor like
  // one, nor explained by ExpandedMaskLines.
  if (params.size() == 2 && !IsInboundSwitch(params[1])) {
    return {"junksift: unknown parameter " + params[1] + " (only /INBOUND may follow the mask)",
            kTryHelp};
  }
  return {};
}

}  // namespace

// Returns true exactly when error_lines is left empty. After false the CommandLine may be half
// filled, since options are copied before they are tested, so it must not be used for a run.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* command_line,
                      std::vector<std::string>* error_lines) {
  error_lines->clear();
  *command_line = CommandLine{};
  ParsedOptions parsed;
  std::string error;
  if (!ParseOptions(args, kOptions, &parsed, &error)) {
    *error_lines = {"junksift: " + error, kTryHelp};
    return false;
  }
  CommandLine& cl = *command_line;
  cl.help = parsed.Has("--help");
  cl.version = parsed.Has("--version");
  cl.check = parsed.Has("--check");
  cl.dry_run = parsed.Has("--dry-run");
  cl.quiet = parsed.Has("--quiet");
  cl.explain = parsed.Has("--explain");
  cl.verbose = parsed.Has("--verbose");
  cl.home = parsed.Value("--home");
  cl.config = parsed.Value("--config");
  cl.params = parsed.params;
  // Returns ahead of the combination tests, so asking for help works even beside options that
  // would otherwise be refused, as in "--help --check --dry-run".
  if (cl.help || cl.version) return true;
  if (cl.check && cl.dry_run) {
    *error_lines = {"junksift: --check and --dry-run do not go together", kTryHelp};
    return false;
  }
  // Each parameter is a file here, so this branch returns without calling ParameterProblems:
  // "--explain a.pkt b.pkt" is accepted, while without --explain the second name would be refused.
  if (cl.explain) {
    if (cl.check || cl.dry_run) {
      *error_lines = {"junksift: --explain goes with neither --check nor --dry-run", kTryHelp};
    } else if (cl.params.empty()) {
      *error_lines = {"junksift: --explain needs the packets or bundles to explain", kTryHelp};
    }
    return error_lines->empty();
  }
  cl.stats = parsed.Has("--stats");
  if (parsed.Has("--days")) {
    const std::string days = parsed.Value("--days");
    if (!cl.stats) {
      *error_lines = {"junksift: --days goes with --stats", kTryHelp};
      return false;
    }
    // Guards the std::stoi calls below, which throw on text without digits and on numbers too
    // large for an int. The length limit counts leading zeros: "0007" gives 7, but "00007" is
    // refused.
    const bool digits = !days.empty() && days.size() <= 4 &&
                        days.find_first_not_of("0123456789") == std::string::npos;
    // The order matters: stoi runs only once digits is true. "0" and "3661" pass the digit test
    // and fail the range.
    if (!digits || std::stoi(days) < 1 || std::stoi(days) > kMaxStatsDays) {
      *error_lines = {"junksift: --days needs a number of days from 1 to " +
                          std::to_string(kMaxStatsDays) + ": " + days,
                      kTryHelp};
      return false;
    }
    // Without --days this is not reached, and stats_days keeps the default of CommandLine.
    cl.stats_days = std::stoi(days);
  }
  if (cl.stats && (cl.check || cl.dry_run || cl.explain || !cl.params.empty())) {
    *error_lines = {"junksift: --stats takes no mask and goes with no other run", kTryHelp};
    return false;
  }
  *error_lines = ParameterProblems(cl.params);
  return error_lines->empty();
}

// Written by hand, not built from kOptions, so a new option or a changed default, such as the 7
// days of --stats, must be entered here as well. JS_DEFAULT_HOME has to be a string literal,
// because it is joined to the text in front of it at compile time.
std::vector<std::string> HelpLines() {
  return {
      "Usage: junksift [OPTION]... MASK [/INBOUND]",
      "       junksift [--home DIR] [--config FILE] --check",
      "       junksift [--home DIR] [--config FILE] [-v] --explain FILE...",
      "       junksift [--home DIR] --stats [--days N]",
      "Removes junk mail from the FidoNet packets and ARCmail bundles that MASK",
      "names (quote it: junksift '/var/spool/ftn/inb/*.*'), keeps every removed",
      "message in the spam archive SPAMMED of the home directory, and reports.",
      "/INBOUND after the mask: inbound mode (bundles are not repacked; their",
      "filtered packets go into the INBOUND directory of the configuration).",
      "",
      "Options (before the mask):",
      "  --home DIR     home directory: JUNKSIFT.CFG, SPAMMED, TMP, the log and",
      "                 REPORT.TXT; default $JUNKSIFT_HOME, else the program's",
      "                 directory when it holds JUNKSIFT.CFG, else " JS_DEFAULT_HOME,
      "  --config FILE  read this configuration file instead of JUNKSIFT.CFG in",
      "                 the home directory",
      "  --check        list the configuration lines that are not taken as",
      "                 written, with their numbers, and the rule counts; exit",
      "                 status 2 when there is such a line",
      "  --explain      say for every message of the packets and bundles FILE...",
      "                 what a run would do with it and which rule decides;",
      "                 reads only (bundles are unpacked into a temporary",
      "                 directory); status 4 when a file cannot be read",
      "  -v, --verbose  with --explain: every rule that matched a message",
      "  --dry-run      do the whole run but change nothing: no mail, spam",
      "                 archive, script, netmail, report, log or inbound file is",
      "                 created, changed or removed",
      "  --stats        the statistics JUNKSIFT.DB keeps (read only): per day the",
      "                 messages seen, removed by kind and kept, the top rules,",
      "                 origins and areas; --days N: the last N days (7)",
      "  --quiet        write nothing to the screen but errors (the log is kept",
      "                 as always)",
      "  -h, --help     show this help and end",
      "  --version      show the version and end",
      "",
      "Exit status: 0 ran and handled every file; 1 usage error; 2 configuration",
      "missing or unreadable, or --check found lines not taken; 3 another run",
      "holds the lock; 4 some mail was left as it was; 128+N stopped by signal N;",
      "N after \"Runtime error N\".  See junksift(1) and the operator's guide.",
  };
}

// JS_VERSION must likewise be a string literal for this joining to compile.
std::string VersionLine() { return "junksift " JS_VERSION; }

}  // namespace js
