#include "driver/run.h"

#include <memory>

#include "bundles/bundle.h"
#include "config/config_reader.h"
#include "driver/check.h"
#include "driver/command_line.h"
#include "driver/home.h"
#include "driver/screen_texts.h"
#include "driver/summary.h"
#include "driver/walk.h"
#include "filter/operator_report.h"
#include "run/highest_spam.h"
#include "run/run_context.h"
#include "support/dirs.h"
#include "support/paths.h"
#include "support/text.h"
#include "swapexec/swap_exec.h"

namespace js {

namespace {

constexpr int kLogAttribute = 3;
constexpr int kNormalAttribute = 7;
constexpr int kFarewellAttribute = 11;
constexpr int kBannerAttribute = 113;

// Lays the KILLTEXT table out in its block: a 16-bit count, then 1000
// records of the scope byte and a 61-byte text field (length + 60).
void StoreKillTextBlock(const std::vector<TextRule>& rules, LargeBlock* block) {
  uint8_t* p = block->data();
  const auto count = static_cast<uint16_t>(rules.size());
  p[0] = static_cast<uint8_t>(count);
  p[1] = static_cast<uint8_t>(count >> 8);
  for (size_t i = 0; i < rules.size() && i < kKillTextCapacity; ++i) {
    uint8_t* record = p + 2 + i * 62;
    record[0] = rules[i].scope;
    const std::string text = Cut(rules[i].text, kTextRuleMax);
    record[1] = static_cast<uint8_t>(text.size());
    text.copy(reinterpret_cast<char*>(record + 2), text.size());
  }
}

void WriteScreenLines(Console& console, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) console.WriteLine(line);
}

bool AllocateBlocks(RunContext& ctx) {
  return ctx.kill_text_block.Allocate(kKillTextBlockSize) &&
         ctx.packet_buffer.Allocate(kPacketBufferSize) &&
         ctx.message_buffer.Allocate(kMessageBufferSize);
}

void OpenLog(RunContext& ctx) {
  const std::string& name = ctx.config.log_file_name;
  if (name.empty()) return;
  if (!ctx.output.OpenLog(name)) {
    ctx.host.console().WriteLine("Could not create logfile : " + name);
    ctx.host.Delay(1000);
  }
}

void WriteStartLines(RunContext& ctx) {
  Output& out = ctx.output;
  if (ctx.config.inbound_mode) {
    out.LogLine(false, "");
    out.LogLine(false, "* Inbound mode");
  }
  out.LogLine(false, "");
  // The mask as typed: host names are case-sensitive, so it is not
  // upper-cased for display.
  out.LogLine(false, "* Testing: " + ctx.args[0]);
  out.LogLine(false, "");
}

void SplitMask(RunContext& ctx) {
  const std::string mask = ExpandPath(ctx.home_dir, ctx.args[0]);
  std::string dir, pattern;
  SplitPath(mask, &dir, &pattern);
  ctx.mask_dir = dir;
  ctx.mask_pattern = pattern;
}

void EndSequence(RunContext& ctx) {
  Host& host = ctx.host;
  if (!ctx.config.inbound_mode) ClearWorkPackets(ctx);
  PrintSummary(ctx);
  ctx.output.LogLine(false, "");
  ChangeDir(host, ctx.home_dir);
  SaveHighestSpamNumber(host, ctx.home_dir + "SPAMMED/HIGHEST.DAT", ctx.highest_spam_number);
  ctx.output.CloseReport();
  WriteOperatorReport(ctx);
  if (ctx.counters.spam_count == 0) DeleteFile(host, ctx.home_dir + "REPORT.TXT");
  if (ctx.output.log_is_open()) {
    ctx.output.WriteLogBanner("Closed");
    ctx.output.CloseLog();
  }
  ctx.packet_buffer.Free();
  ctx.message_buffer.Free();
  ctx.kill_text_block.Free();
  Console& console = host.console();
  console.SetAttribute(kFarewellAttribute);
  WriteScreenLines(console, FarewellLines());
  console.SetAttribute(kNormalAttribute);
}

// The home directory, the configuration file and the reason a run cannot
// start there.
struct Place {
  Home home;
  std::string config_path;
};

Place FindPlace(Host& host, const CommandLine& cl) {
  HomeInputs in;
  in.start_dir = host.CurrentDir();
  in.option = cl.home;
  (void)host.GetEnv("JUNKSIFT_HOME", &in.env);
  in.program_dir = host.ProgramDir();
  in.program_dir_has_config = host.FileExists(in.program_dir + "JUNKSIFT.CFG");
  in.installed_default = JS_DEFAULT_HOME;
  Place place;
  place.home = ChooseHome(in);
  place.config_path = ConfigFilePath(in.start_dir, cl.config, place.home);
  return place;
}

// Lines that go to the screen even in a quiet run: standard error then.
void WriteProblem(Console& console, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (console.quiet()) console.WriteError(line + "\n");
    else console.WriteLine(line);
  }
}

std::vector<std::string> MissingConfigLines(const Place& place) {
  return {"Error opening " + place.config_path,
          "The configuration must be in the home directory " + place.home.dir + " (" +
              place.home.source + ") or be named by --config; see junksift --help"};
}

std::vector<std::string> NoHomeLines(const Place& place) {
  return {"Cannot enter the home directory " + place.home.dir + " (" + place.home.source + ")",
          "Create it, or name another with --home or JUNKSIFT_HOME; see junksift --help"};
}

void WriteBanner(Console& console) {
  console.SetAttribute(kLogAttribute);
  console.Clear();
  console.SetAttribute(kBannerAttribute);
  console.WriteLine(BannerLine());
  console.SetAttribute(kNormalAttribute);
}

// One run over the mask of the command line.
int RunOverMask(Host& host, const CommandLine& cl, const Place& place) {
  RunContext ctx(host);
  ctx.args = cl.params;
  ctx.stopwatches.StartAll(host.Now());
  Console& console = host.console();
  WriteBanner(console);

  if (!AllocateBlocks(ctx)) OutOfMemory(host, "the run's buffers");
  SwapEngine swap_engine(host, {&ctx.kill_text_block, &ctx.packet_buffer, &ctx.message_buffer},
                         nullptr);
  ctx.swap_engine = &swap_engine;

  ctx.home_dir = place.home.dir;
  if (!ChangeDir(host, ctx.home_dir)) {
    WriteProblem(console, NoHomeLines(place));
    return kExitConfiguration;
  }

  std::vector<ConfigProblem> problems;
  if (ReadConfiguration(host, place.config_path, ctx.args, &ctx.config, &problems) ==
      ConfigResult::kMissing) {
    WriteProblem(console, MissingConfigLines(place));
    return 0;
  }
  StoreKillTextBlock(ctx.config.kill_text, &ctx.kill_text_block);
  ctx.kill_text_matcher.Build(ctx.config.kill_text);

  OpenLog(ctx);
  ctx.return_text = ExpandPath(host.CurrentDir(), "JUNKSIFT.TXT");
  ctx.output.CreateReport(ctx.home_dir + "REPORT.TXT");
  ctx.stopwatches.Start(1, host.Now());
  if (ctx.output.log_is_open()) {
    ctx.output.WriteLogEmptyLine();
    ctx.output.WriteLogBanner("Opened");
  }
  if (!problems.empty()) ctx.output.LogLine(false, NotTakenLine(LinesNotTaken(problems)));
  WriteStartLines(ctx);
  SplitMask(ctx);

  // Relative names: the home directory is current, and MakeDirPath
  // drops blanks, which must not touch a home directory holding one.
  MakeDirPath(host, "SPAMMED");
  ctx.highest_spam_number = LoadHighestSpamNumber(host, ctx.home_dir + "SPAMMED/HIGHEST.DAT");
  MakeDirPath(host, "TMP");
  ctx.work_dir = ctx.home_dir + "TMP/";
  ChangeDir(host, ctx.work_dir);

  console.BeginKeyPolling();
  WalkMailDirectory(ctx);
  ctx.pending_packets.Commit(host);  // every rewritten packet in place
  console.EndKeyPolling();

  EndSequence(ctx);
  return 0;
}

// junksift --check: the configuration's lines not taken and the rule
// counts, on the screen only.
int CheckConfiguration(Host& host, const Place& place) {
  Console& console = host.console();
  if (!host.ChangeDir(place.home.dir).ok()) {  // relative paths are taken from there
    WriteProblem(console, NoHomeLines(place));
    return kExitConfiguration;
  }
  Configuration config;
  std::vector<ConfigProblem> problems;
  if (ReadConfiguration(host, place.config_path, {}, &config, &problems) ==
      ConfigResult::kMissing) {
    WriteProblem(console, MissingConfigLines(place));
    return kExitConfiguration;
  }
  WriteScreenLines(console, CheckReportLines(place.config_path, problems, config));
  return problems.empty() ? 0 : kExitConfiguration;
}

}  // namespace

int RunJunksift(Host& host, const std::vector<std::string>& args) {
  Console& console = host.console();
  CommandLine cl;
  std::vector<std::string> problems;
  if (!ParseCommandLine(args, &cl, &problems)) {
    for (const std::string& line : problems) console.WriteError(line + "\n");
    return kExitUsage;
  }
  if (cl.help) {
    WriteScreenLines(console, HelpLines());
    return 0;
  }
  if (cl.version) {
    console.WriteLine(VersionLine());
    return 0;
  }
  console.SetQuiet(cl.quiet);
  if (cl.check) return CheckConfiguration(host, FindPlace(host, cl));
  if (args.empty()) {  // no word at all: the banner and the usage text
    WriteBanner(console);
    WriteScreenLines(console, UsageLines());
    return 0;
  }
  if (cl.params.empty()) {
    console.WriteError("junksift: no mask given\nTry 'junksift --help' for more information.\n");
    return kExitUsage;
  }
  return RunOverMask(host, cl, FindPlace(host, cl));
}

}  // namespace js
