#include "driver/run.h"

#include <algorithm>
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
#include "platform/dry_run_host.h"
#include "rules/kill_rules.h"
#include "run/highest_spam.h"
#include "run/run_context.h"
#include "run/run_lock.h"
#include "run/run_recovery.h"
#include "support/dirs.h"
#include "support/number_text.h"
#include "support/paths.h"
#include "support/text_layout.h"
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
  Status status = ctx.output.OpenLog(name);
  if (!status.ok()) {
    ctx.host.console().WriteLine("Could not create logfile : " + name);
    ctx.host.Delay(1000);
    ctx.MailLeft("! Log not written: " + name + ": " + ReasonText(status));
  }
}

// A run that ends before its log is opened (another run holds the lock)
// still leaves its line there: appended alone, without banners.
void LogAlone(RunContext& ctx, const std::string& line) {
  const std::string& name = ctx.config.log_file_name;
  const bool logged = !name.empty() && ctx.output.OpenLog(name).ok();
  ctx.output.LogLine(false, line);
  if (logged) ctx.output.CloseLog();
}

// True when the mask has no wildcard and names a directory; *dir gets its
// full path.
bool MaskNamesDirectory(RunContext& ctx, std::string* dir) {
  const std::string& mask = ctx.args[0];
  if (mask.find_first_of("*?") != std::string::npos) return false;
  *dir = ExpandPath(ctx.home_dir, mask);
  // A trailing "/" makes only a directory (or a link to one) exist.
  return ctx.host.FileExists(*dir == "/" ? *dir : *dir + "/");
}

// The home directory's lock: the lock file, or the directory itself when
// no lock file can be had there (a directory the mail user may not
// write).  The log is not open yet: a wait goes into it alone, as it
// begins, so that it is kept even under --quiet and whatever ends the run.
Status LockHomeDir(RunContext& ctx, std::unique_ptr<HeldLock>* lock, std::string* path) {
  const int wait = ctx.config.lock_wait_seconds;
  auto on_wait = [&ctx, path, wait] {
    LogAlone(ctx, WaitingForLockLine(*path, wait));
  };
  *path = ctx.home_dir + kLockFileName;
  Status status = LockWithWait(ctx.host, *path, wait, on_wait, lock);
  if (status.ok() || status.IsLockViolation()) return status;
  *path = ctx.home_dir;
  return LockWithWait(ctx.host, *path, wait, on_wait, lock);
}

// The mail directory's lock, held over the walk.  False when the walk
// must not start: another run holds it (*locked set) or the directory is
// missing.  Another failure to lock is reported and the walk goes on.
bool LockMailDir(RunContext& ctx, std::unique_ptr<HeldLock>* lock, bool* locked) {
  const std::string& dir = ctx.mask_dir;
  const int wait = ctx.config.lock_wait_seconds;
  Status status = LockWithWait(
      ctx.host, dir, wait,
      [&ctx, &dir, wait] { ctx.output.LogLine(false, WaitingForLockLine(dir, wait)); }, lock);
  if (status.ok()) return true;
  if (status.IsLockViolation()) {
    if (ctx.host.StopSignal() == 0) ctx.output.LogLine(false, LockTakenLine(dir, wait));
    *locked = true;
    return false;
  }
  if (status.IsNotFound()) {
    ctx.MailLeft("! Mail directory not found: " + dir);
    return false;
  }
  ctx.output.LogLine(false, CannotLockLine(dir, status));
  return true;
}

// NETMAIL naming no directory: the report and returned netmail could not
// be written; said once here.
void CheckNetmailDir(RunContext& ctx) {
  const std::string& dir = ctx.config.netmail_dir;
  if (dir.empty() || ctx.host.FileExists(dir)) return;
  ctx.netmail_dir_missing = true;
  ctx.MailLeft("! NETMAIL directory not found: " + dir);
}

// Rules a character set cannot hold, one line each: they decide what is
// removed from mail in that set.
void LogRuleProblems(RunContext& ctx) {
  for (const ConfigProblem& problem : ctx.kill_rules.problems()) {
    ctx.output.LogLine(false, problem.line == 0
                                  ? "! " + problem.why
                                  : "! Configuration line " + NumberText(problem.line) + ": " +
                                        problem.why);
  }
}

void WriteStartLines(RunContext& ctx) {
  Output& out = ctx.output;
  if (ctx.dry_run) {
    out.LogLine(false, "* Dry run: no mail or other file is created, changed or removed");
  }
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
  if (!ctx.config.inbound_mode) ClearWorkDirectory(ctx);
  PrintSummary(ctx);
  ctx.output.LogLine(false, "");
  ChangeDir(host, ctx.home_dir);
  // A number lost costs no mail (filing steps over numbers taken), but the
  // operator should know why the spam packets start again at 1.
  const std::string highest = ctx.home_dir + "SPAMMED/HIGHEST.DAT";
  Status saved = SaveHighestSpamNumber(host, highest, ctx.highest_spam_number);
  if (!saved.ok())
    ctx.output.LogLine(false, "! Not saved: " + highest + " (" + ReasonText(saved) + ")");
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

// Reads the configuration of the place; false, with the lines that say
// why written, when it is missing or unreadable (status 2).
bool ReadConfigurationOrSay(Host& host, const Place& place, const std::vector<std::string>& args,
                            Configuration* config, std::vector<ConfigProblem>* problems) {
  Status failure;
  switch (ReadConfiguration(host, place.config_path, args, config, problems, &failure)) {
    case ConfigResult::kRead:
      return true;
    case ConfigResult::kMissing:
      WriteProblem(host.console(), MissingConfigLines(place));
      return false;
    case ConfigResult::kUnreadable:
      WriteProblem(host.console(), {UnreadableConfigLine(place.config_path, failure)});
      return false;
  }
  return false;
}

std::vector<std::string> NoHomeLines(const Place& place) {
  return CannotEnterHomeLines(place.home);
}

void WriteBanner(Console& console) {
  console.SetAttribute(kLogAttribute);
  console.Clear();
  console.SetAttribute(kBannerAttribute);
  console.WriteLine(BannerLine());
  console.SetAttribute(kNormalAttribute);
}

// One run over the mask of the command line.
// scratch: the dry run's scratch directory (its host changes nothing
// outside it), or empty for a real run.
int RunOverMask(Host& host, const CommandLine& cl, const Place& place,
                const std::string& scratch) {
  RunContext ctx(host);
  if (std::string phases; host.GetEnv("JUNKSIFT_PHASES", &phases) && !phases.empty()) {
    ctx.phases.Enable();
  }
  ctx.args = cl.params;
  ctx.dry_run = !scratch.empty();
  if (ctx.dry_run) ctx.output.MarkDryRun();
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

  if (std::string dir; MaskNamesDirectory(ctx, &dir)) {
    WriteProblem(console, {DirectoryMaskLine(dir)});
    return kExitUsage;
  }

  std::vector<ConfigProblem> problems;
  if (!ReadConfigurationOrSay(host, place, ctx.args, &ctx.config, &problems)) {
    return kExitConfiguration;
  }
  StoreKillTextBlock(ctx.config.kill_text, &ctx.kill_text_block);
  if (ctx.config.CharsetsNamed()) {
    ctx.kill_rules.Build(ctx.config);
  } else {
    ctx.kill_text_matcher.Build(ctx.config.kill_text);
  }

  // From here a signal ends the run in order, never half-way through.
  host.CatchStopSignals();
  ctx.busy_flags.RegisterExitRelease(host);  // before anything else's exit hook
  // Nothing of another run may be touched: not even its log and report
  // are opened before the home directory is ours.
  std::unique_ptr<HeldLock> home_lock;
  std::string lock_path;
  if (Status locked = LockHomeDir(ctx, &home_lock, &lock_path); !locked.ok()) {
    if (host.StopSignal() != 0) return kExitSignalBase + host.StopSignal();
    LogAlone(ctx, locked.IsLockViolation() ? LockTakenLine(lock_path, ctx.config.lock_wait_seconds)
                                           : CannotLockLine(lock_path, locked));
    return kExitLocked;
  }

  OpenLog(ctx);
  ctx.return_text = ExpandPath(host.CurrentDir(), "JUNKSIFT.TXT");
  ctx.output.CreateReport(ctx.home_dir + "REPORT.TXT");
  // Registered after the log's: at a fatal stop the queued rewrites are
  // committed, and their lines logged, before the log is written out.
  ctx.pending_packets.RegisterExitCommit(host);
  ctx.stopwatches.Start(1, host.Now());
  if (ctx.output.log_is_open()) {
    ctx.output.WriteLogEmptyLine();
    ctx.output.WriteLogBanner("Opened");
  }
  if (!problems.empty()) ctx.output.LogLine(false, NotTakenLine(LinesNotTaken(problems)));
  LogRuleProblems(ctx);
  WriteStartLines(ctx);
  SplitMask(ctx);
  CheckNetmailDir(ctx);

  // Relative names: the home directory is current, and MakeDirPath
  // drops blanks, which must not touch a home directory holding one.
  MakeDirPath(host, "SPAMMED");
  // A run that could not close (killed, or a power cut) left its marker:
  // said once, and what it left in the spam archive goes before the
  // archive is read.  The marker goes at the end, or at a fatal stop
  // through the host, so only a hard stop leaves it.
  const bool recovering = BeginRunMarker(host, ctx.home_dir);
  if (recovering) {
    ctx.output.LogLine(false, UnclosedRunLine());
    (void)ClearUnclosedRunLeftovers(host, ctx.home_dir + "SPAMMED/");
  }
  if (!ctx.dry_run) host.AtExit([&host, home = ctx.home_dir] { EndRunMarker(host, home); });
  ctx.highest_spam_number = LoadHighestSpamNumber(host, ctx.home_dir + "SPAMMED/HIGHEST.DAT");
  ctx.spam_index.Load(host, ctx.home_dir + "SPAMMED/FILED.DAT");
  if (ctx.dry_run) {
    ctx.work_dir = scratch + "TMP/";  // bundles are unpacked here
    // As MakeDirPath below: a directory that cannot be made cannot be
    // entered either, and the ChangeDir after this takes the work
    // directory away (bundles are then left alone, each with a line).
    (void)host.MakeDir(ctx.work_dir);
  } else {
    MakeDirPath(host, "TMP");
    ctx.work_dir = ctx.home_dir + "TMP/";
  }
  // Bundles are unpacked into the current directory: without the work
  // directory they are left alone (never unpacked into the home directory).
  if (!ChangeDir(host, ctx.work_dir)) ctx.work_dir.clear();

  std::unique_ptr<HeldLock> mail_lock;
  bool mail_locked = false;
  if (LockMailDir(ctx, &mail_lock, &mail_locked)) {
    if (recovering) (void)ClearUnclosedRunTemporaries(host, ctx.mask_dir);
    console.BeginKeyPolling();
    ctx.phases.Switch(Phase::kWalk);
    WalkMailDirectory(ctx);
    ctx.pending_packets.Commit(host);  // every rewritten packet in place
    console.EndKeyPolling();
  }

  ctx.phases.Switch(Phase::kEnd);
  EndSequence(ctx);
  if (!ctx.dry_run) EndRunMarker(host, ctx.home_dir);
  // For the benchmark: where the time went, on standard error.
  if (ctx.phases.enabled()) console.WriteError(ctx.phases.Report() + "\n");
  if (host.StopSignal() == 0 && mail_locked) return kExitLocked;
  return ctx.outcome.ExitStatus(host.StopSignal());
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
  if (!ReadConfigurationOrSay(host, place, {}, &config, &problems)) return kExitConfiguration;
  if (config.CharsetsNamed()) {  // rules the character sets cannot hold
    KillRules rules;
    rules.Build(config);
    problems.insert(problems.end(), rules.problems().begin(), rules.problems().end());
    std::stable_sort(problems.begin(), problems.end(),
                     [](const ConfigProblem& a, const ConfigProblem& b) { return a.line < b.line; });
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
  const Place place = FindPlace(host, cl);
  if (!cl.dry_run) return RunOverMask(host, cl, place, "");
  std::string scratch;
  Status status = host.MakeTempDir(&scratch);
  if (!status.ok()) RuntimeError(host, status.number(), "DryRun");
  // Removed however the run ends (the fatal stops end through Exit too).
  host.AtExit([&host, scratch] { (void)host.RemoveTree(scratch); });
  DryRunHost dry_host(host, scratch);
  const int exit_status = RunOverMask(dry_host, cl, place, scratch);
  (void)host.RemoveTree(scratch);
  return exit_status;
}

}  // namespace js
