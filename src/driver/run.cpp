#include "driver/run.h"

#include <algorithm>
#include <memory>

#include "bundles/bundle.h"
#include "config/config_reader.h"
#include "driver/check.h"
#include "driver/command_line.h"
#include "driver/explain.h"
#include "driver/fatal_shutdown.h"
#include "driver/home.h"
#include "driver/mail_parts.h"
#include "driver/screen_texts.h"
#include "driver/summary.h"
#include "driver/walk.h"
#include "filter/operator_report.h"
#include "platform/dry_run_host.h"
#include "platform/large_block.h"
#include "rules/flood_rules.h"
#include "rules/kill_rules.h"
#include "rules/message_rules.h"
#include "run/highest_spam.h"
#include "run/run_lock.h"
#include "run/run_record.h"
#include "run/run_recovery.h"
#include "run/run_settings.h"
#include "run/run_store.h"
#include "run/spam_store.h"
#include "run/stats_report.h"
#include "support/civil_time.h"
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

constexpr size_t kKillTextBlockSize = 62002;
constexpr size_t kKillTextBlockRecords = 1000;
constexpr size_t kPacketBufferSize = 65000;
constexpr size_t kMessageBufferSize = 65000;

// Taken once at start-up, given back at the end.
struct LargeBuffers {
  LargeBlock kill_text_block;  // 62,002 bytes: count + 1000 x (scope, text)
  LargeBlock packet_buffer;    // 65,000 bytes
  LargeBlock message_buffer;   // 65,000 bytes
};

// Lays the first 1000 KILLTEXT rules out in their block, as the swapped-out
// image has always held them: a 16-bit count of the records stored, then
// 1000 records of the scope byte and a 61-byte text field (length + 60).
// Nothing outside the program reads the block; the rules themselves live
// in the run's tables, which hold every rule.
void StoreKillTextBlock(const std::vector<TextRule>& rules, LargeBlock* block) {
  uint8_t* p = block->data();
  const auto count = static_cast<uint16_t>(std::min(rules.size(), kKillTextBlockRecords));
  p[0] = static_cast<uint8_t>(count);
  p[1] = static_cast<uint8_t>(count >> 8);
  for (size_t i = 0; i < count; ++i) {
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

bool AllocateBlocks(LargeBuffers& buffers) {
  return buffers.kill_text_block.Allocate(kKillTextBlockSize) &&
         buffers.packet_buffer.Allocate(kPacketBufferSize) &&
         buffers.message_buffer.Allocate(kMessageBufferSize);
}

void OpenLog(Host& host, const Configuration& config, RunRecord& record) {
  const std::string& name = config.log_file_name;
  if (name.empty()) return;
  Status status = record.output.OpenLog(name);
  if (!status.ok()) {
    host.console().WriteLine("Could not create logfile : " + name);
    host.Delay(1000);
    record.MailLeft("! Log not written: " + name + ": " + ReasonText(status));
  }
}

// A run that ends before its log is opened (another run holds the lock)
// still leaves its line there: appended alone, without banners.
void LogAlone(const Configuration& config, Output& output, const std::string& line) {
  const std::string& name = config.log_file_name;
  const bool logged = !name.empty() && output.OpenLog(name).ok();
  output.LogLine(false, line);
  if (logged) output.CloseLog();
}

// True when the mask has no wildcard and names a directory; *dir gets its
// full path.
bool MaskNamesDirectory(Host& host, const std::string& home_dir, const std::string& mask,
                        std::string* dir) {
  if (mask.find_first_of("*?") != std::string::npos) return false;
  *dir = ExpandPath(home_dir, mask);
  // A trailing "/" makes only a directory (or a link to one) exist.
  return host.FileExists(*dir == "/" ? *dir : *dir + "/");
}

// The home directory's lock: the lock file, or the directory itself when
// no lock file can be had there (a directory the mail user may not
// write).  The log is not open yet: a wait goes into it alone, as it
// begins, so that it is kept even under --quiet and whatever ends the run.
Status LockHomeDir(Host& host, const RunSettings& settings, Output& output,
                   std::unique_ptr<HeldLock>* lock, std::string* path) {
  const Configuration& config = settings.config;
  const int wait = config.lock_wait_seconds;
  auto on_wait = [&config, &output, path, wait] {
    LogAlone(config, output, WaitingForLockLine(*path, wait));
  };
  *path = settings.home_dir + kLockFileName;
  Status status = LockWithWait(host, *path, wait, on_wait, lock);
  if (status.ok() || status.IsLockViolation()) return status;
  *path = settings.home_dir;
  return LockWithWait(host, *path, wait, on_wait, lock);
}

// The mail directory's lock, held over the walk.  False when the walk
// must not start: another run holds it (*locked set) or the directory is
// missing.  Another failure to lock is reported and the walk goes on.
bool LockMailDir(Host& host, const RunSettings& settings, RunRecord& record,
                 std::unique_ptr<HeldLock>* lock, bool* locked) {
  const std::string& dir = settings.mask_dir;
  const int wait = settings.config.lock_wait_seconds;
  Status status = LockWithWait(
      host, dir, wait,
      [&record, &dir, wait] { record.output.LogLine(false, WaitingForLockLine(dir, wait)); }, lock);
  if (status.ok()) return true;
  if (status.IsLockViolation()) {
    if (host.StopSignal() == 0) record.output.LogLine(false, LockTakenLine(dir, wait));
    *locked = true;
    return false;
  }
  if (status.IsNotFound()) {
    record.MailLeft("! Mail directory not found: " + dir);
    return false;
  }
  record.output.LogLine(false, CannotLockLine(dir, status));
  return true;
}

// NETMAIL naming no directory: the report and returned netmail could not
// be written; said once here.  True when it is missing.
bool CheckNetmailDir(Host& host, const Configuration& config, RunRecord& record) {
  const std::string& dir = config.netmail_dir;
  if (dir.empty() || host.FileExists(dir)) return false;
  record.MailLeft("! NETMAIL directory not found: " + dir);
  return true;
}

// Rules a character set cannot hold, one line each: they decide what is
// removed from mail in that set.
void LogRuleProblems(const std::vector<ConfigProblem>& problems, Output& output) {
  for (const ConfigProblem& problem : problems) {
    output.LogLine(false, problem.line == 0 ? "! " + problem.why
                                            : "! Configuration line " + NumberText(problem.line) +
                                                  ": " + problem.why);
  }
}

// The run's top origins and rules, in REPORT.TXT (and so in the report
// netmail); nothing when nothing was removed.
void WriteRunTopReport(const RunStore& store, Output& output) {
  // Indented as every report line is, so none can start a kludge.
  for (const std::string& line : RunTopReport(store.removals())) {
    if (!output.WriteReportLine(" " + line).ok()) return;  // the block only: no mail depends on it
  }
}

void WriteStartLines(const RunSettings& settings, Output& out) {
  if (settings.dry_run) {
    out.LogLine(false, "* Dry run: no mail or other file is created, changed or removed");
  }
  if (settings.config.inbound_mode) {
    out.LogLine(false, "");
    out.LogLine(false, "* Inbound mode");
  }
  out.LogLine(false, "");
  // The mask as typed: host names are case-sensitive, so it is not
  // upper-cased for display.
  out.LogLine(false, "* Testing: " + settings.args[0]);
  out.LogLine(false, "");
}

void SplitMask(const std::string& home_dir, const std::string& mask_text,
               RunSettingsBuilder& builder) {
  const std::string mask = ExpandPath(home_dir, mask_text);
  std::string dir, pattern;
  SplitPath(mask, &dir, &pattern);
  builder.SetMask(dir, pattern);
}

FatalStop EndSequence(MailParts& parts, Stopwatches& stopwatches, LargeBuffers& buffers) {
  Host& host = parts.host;
  const RunSettings& settings = parts.settings;
  Output& output = parts.record.output;
  if (!parts.inbound.on()) {
    bool clear = false;
    FatalStop stop =
        ClearWorkDirectory(host, settings, output, parts.pending, parts.journal, &clear);
    if (!stop.ok()) return stop;
  }
  PrintSummary(host, stopwatches, parts.record);
  output.LogLine(false, "");
  ChangeDir(host, settings.home_dir);
  // A number lost costs no mail (filing steps over numbers taken), but the
  // operator should know why the spam packets start again at 1.
  const std::string highest = settings.home_dir + "SPAMMED/HIGHEST.DAT";
  Status saved = SaveHighestSpamNumber(host, highest, parts.spam.highest_number);
  if (!saved.ok())
    output.LogLine(false, "! Not saved: " + highest + " (" + ReasonText(saved) + ")");
  output.CloseReport();
  WriteOperatorReport(host, settings, parts.record);
  if (parts.record.counters.spam_count == 0) DeleteFile(host, settings.home_dir + "REPORT.TXT");
  if (output.log_is_open()) {
    output.WriteLogBanner("Closed");
    output.CloseLog();
  }
  buffers.packet_buffer.Free();
  buffers.message_buffer.Free();
  buffers.kill_text_block.Free();
  Console& console = host.console();
  console.SetAttribute(kFarewellAttribute);
  WriteScreenLines(console, FarewellLines());
  console.SetAttribute(kNormalAttribute);
  return {};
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
  // Declared in the order of their lives: what points at another goes
  // after it, so it goes first.
  RunRecord record(host);
  SpamStore spam;
  PendingPackets pending(&record.phases);
  ConnectPendingPackets(pending, host, record, spam);
  BusyFlags busy_flags;
  MailFiles mail_files;
  HandoverJournal journal;
  LargeBuffers buffers;
  Stopwatches stopwatches;
  RunSettingsBuilder builder;
  std::unique_ptr<const RunSettings> built;
  // The walk's coming packets, read and tested on a helper thread.
  // Declared after the settings whose rules the tests read, so the helper
  // ends before they go.
  ReadAhead read_ahead;
  // The settings as far as start-up has learnt them; Build() hands the
  // same object out, read only, before the walk.
  const RunSettings& early = builder.partial();
  // What a fatal stop shuts down (driver/fatal_shutdown.h): every return
  // with a stop goes through it.
  FatalShutdown shutdown(host, read_ahead, pending, record.output, busy_flags);

  if (std::string phases; host.GetEnv("JUNKSIFT_PHASES", &phases) && !phases.empty()) {
    record.phases.Enable();
  }
  builder.SetArgs(cl.params);
  builder.SetDryRun(!scratch.empty());
  if (early.dry_run) record.output.MarkDryRun();
  stopwatches.StartAll(host.Now());
  Console& console = host.console();
  WriteBanner(console);

  if (!AllocateBlocks(buffers)) return shutdown.After(FatalStop::OutOfMemory("the run's buffers"));
  SwapEngine swap_engine(
      host, {&buffers.kill_text_block, &buffers.packet_buffer, &buffers.message_buffer}, nullptr);
  shutdown.swap_engine = &swap_engine;

  builder.SetHomeDir(place.home.dir);
  const std::string& home_dir = early.home_dir;
  if (!ChangeDir(host, home_dir)) {
    WriteProblem(console, NoHomeLines(place));
    return kExitConfiguration;
  }

  if (std::string dir; MaskNamesDirectory(host, home_dir, early.args[0], &dir)) {
    WriteProblem(console, {DirectoryMaskLine(dir)});
    return kExitUsage;
  }

  std::vector<ConfigProblem> problems;
  {
    Configuration config;
    if (!ReadConfigurationOrSay(host, place, early.args, &config, &problems)) {
      return kExitConfiguration;
    }
    builder.SetConfiguration(std::move(config));
  }
  const Configuration& config = early.config;
  StoreKillTextBlock(config.kill_text, &buffers.kill_text_block);

  // From here a signal ends the run in order, never half-way through.
  host.CatchStopSignals();
  // Nothing of another run may be touched: not even its log and report
  // are opened before the home directory is ours.
  std::unique_ptr<HeldLock> home_lock;
  std::string lock_path;
  if (Status locked = LockHomeDir(host, early, record.output, &home_lock, &lock_path);
      !locked.ok()) {
    if (host.StopSignal() != 0) return kExitSignalBase + host.StopSignal();
    LogAlone(config, record.output,
             locked.IsLockViolation() ? LockTakenLine(lock_path, config.lock_wait_seconds)
                                      : CannotLockLine(lock_path, locked));
    return kExitLocked;
  }

  OpenLog(host, config, record);
  builder.SetReturnText(ExpandPath(host.CurrentDir(), "JUNKSIFT.TXT"));
  record.output.CreateReport(home_dir + "REPORT.TXT");
  stopwatches.Start(1, host.Now());
  if (record.output.log_is_open()) {
    record.output.WriteLogEmptyLine();
    record.output.WriteLogBanner("Opened");
  }
  if (!problems.empty()) record.output.LogLine(false, NotTakenLine(LinesNotTaken(problems)));
  LogRuleProblems(early.rules.problems(), record.output);
  LogRuleProblems(early.message_rules.problems(), record.output);
  LogRuleProblems(early.flood_problems, record.output);
  WriteStartLines(early, record.output);
  SplitMask(home_dir, early.args[0], builder);
  builder.SetNetmailDirMissing(CheckNetmailDir(host, config, record));

  // Relative names: the home directory is current, and MakeDirPath
  // drops blanks, which must not touch a home directory holding one.
  MakeDirPath(host, "SPAMMED");
  // A run that could not close (killed, or a power cut) left its marker:
  // said once, and what it left in the spam archive goes before the
  // archive is read.  The marker goes at the end, or at a fatal stop in
  // the shutdown after the commit, so only a hard stop leaves it.
  const bool recovering = BeginRunMarker(host, home_dir);
  if (recovering) {
    record.output.LogLine(false, UnclosedRunLine());
    (void)ClearUnclosedRunLeftovers(host, home_dir + "SPAMMED/");
  }
  if (!early.dry_run) shutdown.marker_home = home_dir;
  spam.highest_number = LoadHighestSpamNumber(host, home_dir + "SPAMMED/HIGHEST.DAT");
  spam.index.Load(host, home_dir + "SPAMMED/FILED.DAT");
  std::string work_dir;
  if (early.dry_run) {
    work_dir = scratch + "TMP/";  // bundles are unpacked here
    // As MakeDirPath below: a directory that cannot be made cannot be
    // entered either, and the ChangeDir after this takes the work
    // directory away (bundles are then left alone, each with a line).
    (void)host.MakeDir(work_dir);
  } else {
    MakeDirPath(host, "TMP");
    work_dir = home_dir + "TMP/";
  }
  // Bundles are unpacked into the current directory: without the work
  // directory they are left alone (never unpacked into the home directory).
  if (!ChangeDir(host, work_dir)) work_dir.clear();
  builder.SetWorkDir(work_dir);
  if (Status status = builder.Build(&built); !status.ok()) {
    return shutdown.After(FatalStop(status.number(), "RunSettings"));
  }
  const RunSettings& settings = *built;

  // JUNKSIFT.DB, the home's own (its lock is held): the flood rules'
  // evidence and the statistics.  Its rows are written after each full
  // commit of the rewritten packets, so it is never ahead of the mail.
  RunStore store(host, settings, host.WallClockNs() / 1'000'000'000, record.output);
  record.store = &store;
  pending.SetCommittedHandler([&store] { store.Flush(); });

  InboundHandover inbound(settings.config);
  MailParts parts{host,    settings,   record,     spam,    pending,     read_ahead,
                  inbound, busy_flags, mail_files, journal, &swap_engine};
  std::unique_ptr<HeldLock> mail_lock;
  bool mail_locked = false;
  if (LockMailDir(host, settings, record, &mail_lock, &mail_locked)) {
    if (recovering) (void)ClearUnclosedRunTemporaries(host, settings.mask_dir);
    console.BeginKeyPolling();
    record.phases.Switch(Phase::kWalk);
    FatalStop stop = WalkMailDirectory(parts);
    // The rows since the last full commit go with the run's row, in one
    // transaction after this last commit (one sync of the store, not two).
    pending.SetCommittedHandler(nullptr);
    if (stop.ok()) stop = pending.Commit(host);  // every rewritten packet in place
    if (!stop.ok()) return shutdown.After(stop);
    console.EndKeyPolling();
  }

  record.phases.Switch(Phase::kEnd);
  store.FinishRun(settings.args[0], record.counters);
  WriteRunTopReport(store, record.output);
  if (FatalStop stop = EndSequence(parts, stopwatches, buffers); !stop.ok()) {
    return shutdown.After(stop);
  }
  if (!settings.dry_run) EndRunMarker(host, settings.home_dir);
  // For the benchmark: where the time went, on standard error.
  if (record.phases.enabled()) console.WriteError(record.phases.Report() + "\n");
  if (host.StopSignal() == 0 && mail_locked) return kExitLocked;
  return record.outcome.ExitStatus(host.StopSignal());
}

// For --check and --explain: the home entered (relative paths are taken
// from there) and its configuration read; false when either failed, said
// on the screen.
bool ReadHomeConfiguration(Host& host, const Place& place, Configuration* config,
                           std::vector<ConfigProblem>* problems) {
  if (!host.ChangeDir(place.home.dir).ok()) {
    WriteProblem(host.console(), NoHomeLines(place));
    return false;
  }
  return ReadConfigurationOrSay(host, place, {}, config, problems);
}

// junksift --check: the configuration's lines not taken and the rule
// counts, on the screen only.
int CheckConfiguration(Host& host, const Place& place) {
  Console& console = host.console();
  Configuration config;
  std::vector<ConfigProblem> problems;
  if (!ReadHomeConfiguration(host, place, &config, &problems)) return kExitConfiguration;
  KillRules rules;
  (void)ReadFloodRules(config, &problems);  // FLOODLIMIT and CROSSPOST lines that do not read
  if (config.CharsetsNamed()) {             // rules the character sets cannot hold
    rules.Build(config);
    problems.insert(problems.end(), rules.problems().begin(), rules.problems().end());
  }
  {
    MessageRules message_rules;  // address masks that do not parse
    message_rules.Build(config, config.CharsetsNamed() ? &rules : nullptr);
    problems.insert(problems.end(), message_rules.problems().begin(),
                    message_rules.problems().end());
  }
  std::stable_sort(problems.begin(), problems.end(),
                   [](const ConfigProblem& a, const ConfigProblem& b) { return a.line < b.line; });
  WriteScreenLines(console, CheckReportLines(place.config_path, problems, config));
  return problems.empty() ? 0 : kExitConfiguration;
}

// junksift --explain: the configuration's rules over the files named,
// nothing written (driver/explain.h).
int ExplainConfigured(Host& host, const Place& place, const CommandLine& cl) {
  std::vector<std::string> files;
  const std::string start = host.CurrentDir();
  for (const std::string& file : cl.params) files.push_back(ExpandPath(start, file));
  Configuration config;
  std::vector<ConfigProblem> problems;
  if (!ReadHomeConfiguration(host, place, &config, &problems)) return kExitConfiguration;
  KillRules rules;
  rules.Build(config);
  MessageRules message_rules;
  message_rules.Build(config, &rules);
  return ExplainFiles(host, config, rules, message_rules, files, cl.verbose);
}

// Seconds east of UTC of the host's local time, to the quarter hour.
int64_t UtcOffsetSeconds(Host& host, int64_t now) {
  const LocalTime local = host.Now();
  const int64_t local_seconds = EpochDayOfDate(local.year, local.month, local.day) * 86400 +
                                local.hour * 3600 + local.minute * 60 + local.second;
  const int64_t quarter = 900;
  const int64_t offset = local_seconds - now;
  return (offset >= 0 ? offset + quarter / 2 : offset - quarter / 2) / quarter * quarter;
}

// junksift --stats: what JUNKSIFT.DB of the home holds for the last days,
// on the screen; the store is only read.  Status 0, also when there is no
// store yet (said so); 2 when it cannot be read.
int ShowStatistics(Host& host, const CommandLine& cl, const Place& place) {
  Console& console = host.console();
  const std::string path = place.home.dir + std::string(StateStore::kFileName);
  if (!host.FileExists(path)) {
    console.WriteLine("No statistics yet: " + path + " does not exist (a run makes it)");
    return kExitOk;
  }
  const int64_t now = host.WallClockNs() / 1'000'000'000;
  std::unique_ptr<StateStore> store;
  std::string moved_aside;
  Retention retention;
  retention.stats_days = cl.stats_days;
  Status status = StateStore::Open(host, path, StateStore::Mode::kReadOnly, retention, now, &store,
                                   &moved_aside);
  std::vector<std::string> lines;
  if (status.ok()) {
    status = LoadStatsReport(*store, now, cl.stats_days, UtcOffsetSeconds(host, now), &lines);
  }
  if (!status.ok()) {
    WriteProblem(console, {"! " + path + " cannot be read: " + ReasonText(status)});
    return kExitConfiguration;
  }
  WriteScreenLines(console, lines);
  return kExitOk;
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
  if (cl.explain) return ExplainConfigured(host, FindPlace(host, cl), cl);
  if (cl.stats) return ShowStatistics(host, cl, FindPlace(host, cl));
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
  if (!status.ok()) {
    const FatalStop stop(status.number(), "DryRun");
    console.WriteError(stop.line());
    return stop.exit_status();
  }
  DryRunHost dry_host(host, scratch);
  // However the run ends, a fatal stop's shutdown included, the scratch
  // directory goes last.
  const int exit_status = RunOverMask(dry_host, cl, place, scratch);
  (void)host.RemoveTree(scratch);
  return exit_status;
}

}  // namespace js
