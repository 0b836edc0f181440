// FaultHost: a Host for tests that passes everything to a base host
// (normally RealHost(), so files are real files in a TempDir) and injects
// the faults and scripts a test asks for:
//
//   FaultHost host;                                   // over RealHost()
//   host.FailOpen("00000001.PKT", kDosAccessDenied);  // any mode
//   host.FailOpen("REPORT.TXT", kDosWriteFault, OpenMode::kCreate);
//   host.DiskFullAfter("SPAMMED/", 100);  // then Write -> kDosWriteFault
//   host.FailReads(".pkt", kDosReadFault, 58);  // reads fail past byte 58
//   host.TruncateReads(".pkt", 58);       // reads end early, as at EOF
//   host.FailRename("JUNKSIFT.TMP", kDosAccessDenied);
//   host.FailDelete("bundle.mo0", kDosAccessDenied);  // RemoveTree too
//   host.FailSyncFileSystem(1);   // next SyncFileSystem -> kDosWriteFault
//   host.SetClock({1997, 3, 5, 14, 5, 9, 0});   // every Now()
//   host.ScriptClock({t1, t2, t3});             // one per Now(), last stays
//   host.KeyWaitingAfter(3);   // polls 1..3 false, then true
//   host.ScriptRun({kDosOk, 1});    // next RunProcess: exit code 1, not run
//   host.ScriptRun({kDosOk, 0}, /*run_real=*/true);  // runs it, reports 0
//   host.SetProgramDir(dir.path() + "/");
//   host.SetEnv("COMSPEC", "/bin/sh");
//   host.StopSignalAfter(2, SIGTERM);  // StopSignal(): 0, 0, then SIGTERM
//   host.KillAtWrite("FILED.DAT", 2);  // SIGKILL before the 2nd write there
//   host.KillAtRename("a.pkt");        // SIGKILL instead of that rename
//
// Path rules match when the path contains the given text (case-sensitive);
// the first matching rule applies.  The calls built on others keep
// HostWrapper's defaults: StartSync syncs at once through SyncFileSystem
// and FindFileNames searches through FindFiles, so the scripted faults and
// records cover them too, and reads stay on the caller's thread.  Without
// a script RunProcess runs the real command.  Nothing is printed: the
// console records standard output (with the attribute of each line) and
// standard error.  Tone, Silence, Delay and SetBreakChecking are recorded,
// never performed, so tests neither sleep nor block signals;
// CatchStopSignals installs nothing.
//
// Files opened through a FaultHost must not outlive it.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host.h"

namespace js::testing {

// A console that records instead of printing.
class RecordingConsole : public Console {
 public:
  struct Line {
    int attribute;     // the attribute in force when the line began
    std::string text;  // without the line end
  };

  // Everything written to standard output (line ends as "\n"), to
  // standard error, and the completed standard-output lines.
  std::string out;
  std::string err;
  std::vector<Line> lines;
  int attribute = 7;
  int clears = 0;
  bool polling = false;       // between BeginKeyPolling and EndKeyPolling
  bool error_is_terminal = false;
  // What ScreenWidth says: 0 = standard output is no terminal.
  int screen_width = 0;

  // KeyWaiting returns false for the first n polls, then true; -1 = never.
  int key_waiting_after = -1;
  int polls = 0;

  void SetAttribute(int a) override { attribute = a; }
  void Write(std::string_view text) override {
    if (quiet_) return;
    if (!in_line_) {
      line_attribute_ = attribute;
      in_line_ = true;
    }
    out += text;
    partial_ += text;
  }
  void WriteLine(std::string_view text) override {
    if (quiet_) return;
    Write(text);
    out += '\n';
    lines.push_back(Line{line_attribute_, partial_});
    partial_.clear();
    in_line_ = false;
  }
  void WriteError(std::string_view text) override { err += text; }
  void Clear() override { ++clears; }
  bool KeyWaiting() override {
    ++polls;
    return key_waiting_after >= 0 && polls > key_waiting_after;
  }
  bool ErrorIsTerminal() override { return error_is_terminal; }
  int ScreenWidth() override { return screen_width; }
  void BeginKeyPolling() override { polling = true; }
  void EndKeyPolling() override { polling = false; }
  void SetQuiet(bool q) override { quiet_ = q; }
  bool quiet() const override { return quiet_; }

  // The recorded text of standard output and standard error together.
  std::string All() const { return out + err; }

  // The completed lines without their first `prefix` characters (19 for
  // the "| hh:mm:ss  SPAM | " in front of every log line).
  std::vector<std::string> LineTexts(size_t prefix = 19) const {
    std::vector<std::string> texts;
    for (const Line& line : lines) texts.push_back(line.text.substr(std::min(prefix, line.text.size())));
    return texts;
  }

 private:
  bool in_line_ = false;
  bool quiet_ = false;
  int line_attribute_ = 7;
  std::string partial_;
};

class FaultHost : public HostWrapper {
 public:
  struct RunCall {
    std::string program;
    std::vector<std::string> args;
    bool polling;  // whether key polling was on when it was asked for
  };

  explicit FaultHost(Host& base = RealHost()) : HostWrapper(base) {}

  // ---- knobs --------------------------------------------------------------

  // OpenFile of a path containing part fails with code (in mode, or any).
  void FailOpen(std::string part, DosError code, std::optional<OpenMode> mode = std::nullopt) {
    open_faults_.push_back(OpenFault{std::move(part), code, mode});
  }
  // After `bytes` bytes in all written to files whose path contains part,
  // a Write writes what still fits and fails with kDosWriteFault.
  void DiskFullAfter(std::string part, int64_t bytes) {
    disk_full_.push_back(DiskFull{std::move(part), bytes});
  }
  // A Read that would reach past `offset` in a matching file fails with
  // code (having read nothing).
  void FailReads(std::string part, DosError code = kDosReadFault, int64_t offset = 0) {
    read_faults_.push_back(ReadFault{std::move(part), offset, code, false});
  }
  // Matching files read as if they ended at `length`.
  void TruncateReads(std::string part, int64_t length) {
    read_faults_.push_back(ReadFault{std::move(part), length, kDosOk, true});
  }
  // RenameReplace / RenameNoReplace with from or to containing part fail.
  void FailRename(std::string part, DosError code = kDosAccessDenied) {
    rename_faults_.push_back({std::move(part), code});
  }
  void FailDelete(std::string part, DosError code = kDosAccessDenied) {
    delete_faults_.push_back({std::move(part), code});
  }
  // FindFiles (and FindFileNames) of a dir + pattern containing part
  // fails with code, as for a directory that may not be read.
  void FailFind(std::string part, DosError code = kDosAccessDenied) {
    find_faults_.push_back({std::move(part), code});
  }
  void SetClock(const LocalTime& t) { clock_ = {t}; }
  // Every WallClockNs() answers ns.
  void SetWallClock(int64_t ns) { wall_clock_ns_ = ns; }
  void ScriptClock(std::vector<LocalTime> times) { clock_.assign(times.begin(), times.end()); }
  void KeyWaitingAfter(int polls) { console_.key_waiting_after = polls; }
  // Scripts the next RunProcess call (one entry per call, in order).  With
  // run_real the real command runs first; the scripted result is reported
  // either way.
  void ScriptRun(ChildResult result, bool run_real = false) {
    run_script_.push_back(ScriptedRun{result, run_real});
  }
  // The next `times` SyncFileSystem calls fail with code.
  void FailSyncFileSystem(int times = 1, DosError code = kDosWriteFault) {
    sync_failures_ = times;
    sync_fault_code_ = code;
  }
  void SetProgramDir(std::string dir) { program_dir_ = std::move(dir); }
  // Every FreeSpace answers bytes; every IsFloppyDrive answers true.
  void SetFreeSpace(int64_t bytes) { free_space_ = bytes; }
  void SetFloppy(bool floppy) { floppy_ = floppy; }
  void SetEnv(const std::string& name, std::string value) { env_[name] = std::move(value); }
  // StopSignal() answers 0 for `calls` calls, then sig from then on.
  void StopSignalAfter(int calls, int sig) {
    stop_after_ = calls;
    stop_signal_ = sig;
  }
  void UnsetEnv(const std::string& name) { env_[name].reset(); }
  // The process kills itself (SIGKILL, as kill -9 does) just before the
  // nth Write, counted over every file whose path contains part; or
  // instead of a rename from or to such a path.  For tests that fork.
  void KillAtWrite(std::string part, int nth) { kill_writes_.push_back({std::move(part), nth}); }
  void KillAtRename(std::string part) { kill_rename_ = std::move(part); }

  // ---- records ------------------------------------------------------------

  RecordingConsole& recorded() { return console_; }
  const std::vector<RunCall>& runs() const { return runs_; }
  const std::vector<std::pair<int, int>>& tones() const { return tones_; }  // hertz, ms
  const std::vector<int>& delays() const { return delays_; }
  int silences() const { return silences_; }
  bool break_checking() const { return break_checking_; }
  bool catching_stop_signals() const { return catching_stop_signals_; }
  int now_calls() const { return now_calls_; }
  // The path of the last FreeSpace question.
  const std::string& space_asked_for() const { return space_asked_for_; }
  // The paths given to SyncFileSystem, in order.
  const std::vector<std::string>& synced_file_systems() const { return synced_file_systems_; }

  // ---- what it changes of the base host -----------------------------------

  Status OpenFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    for (const auto& f : open_faults_) {
      if (Has(path, f.part) && (!f.mode || *f.mode == mode)) {
        file->reset();
        return Status::Error(f.code, "injected open fault: " + path);
      }
    }
    std::unique_ptr<File> real;
    Status s = target().OpenFile(path, mode, &real);
    if (!s.ok()) return s;
    DiskFull* full = nullptr;
    for (auto& d : disk_full_) {
      if (Has(path, d.part)) {
        full = &d;
        break;
      }
    }
    const ReadFault* read = nullptr;
    for (const auto& r : read_faults_) {
      if (Has(path, r.part)) {
        read = &r;
        break;
      }
    }
    KillWrite* kill = nullptr;
    for (auto& k : kill_writes_) {
      if (Has(path, k.part)) {
        kill = &k;
        break;
      }
    }
    if (!full && !read && !kill) {
      *file = std::move(real);
    } else {
      *file = std::make_unique<FaultFile>(std::move(real), full, read, mode == OpenMode::kAppend,
                                          kill);
    }
    return Status::Ok();
  }

  Status DeleteFile(const std::string& path) override {
    for (const auto& f : delete_faults_) {
      if (Has(path, f.first)) return Status::Error(f.second, "injected delete fault: " + path);
    }
    return target().DeleteFile(path);
  }
  Status RenameReplace(const std::string& from, const std::string& to) override {
    if (!kill_rename_.empty() && (Has(from, kill_rename_) || Has(to, kill_rename_)))
      ::kill(::getpid(), SIGKILL);
    if (DosError code = RenameFault(from, to); code != kDosOk)
      return Status::Error(code, "injected rename fault");
    return target().RenameReplace(from, to);
  }
  Status RenameNoReplace(const std::string& from, const std::string& to) override {
    if (DosError code = RenameFault(from, to); code != kDosOk)
      return Status::Error(code, "injected rename fault");
    return target().RenameNoReplace(from, to);
  }
  Status SyncFileSystem(const std::string& path) override {
    synced_file_systems_.push_back(path);
    if (sync_failures_ > 0) {
      --sync_failures_;
      return Status::Error(sync_fault_code_, "injected sync fault: " + path);
    }
    return target().SyncFileSystem(path);
  }
  // RemoveTree honours the FailDelete rules too.
  Status RemoveTree(const std::string& path) override {
    for (const auto& f : delete_faults_) {
      if (Has(path, f.first)) return Status::Error(f.second, "injected remove fault: " + path);
    }
    return target().RemoveTree(path);
  }
  Status FindFiles(const std::string& dir, const std::string& pattern, int attributes,
                   std::vector<DirEntry>* entries) override {
    for (const auto& f : find_faults_) {
      if (Has(dir + pattern, f.first)) {
        entries->clear();
        return Status::Error(f.second, "injected search fault: " + dir);
      }
    }
    return target().FindFiles(dir, pattern, attributes, entries);
  }
  Status FreeSpace(const std::string& path, int64_t* bytes) override {
    space_asked_for_ = path;
    if (free_space_) {
      *bytes = *free_space_;
      return Status::Ok();
    }
    return target().FreeSpace(path, bytes);
  }
  bool IsFloppyDrive(const std::string& path) override {
    return floppy_ || target().IsFloppyDrive(path);
  }
  std::string ProgramDir() override { return program_dir_ ? *program_dir_ : target().ProgramDir(); }

  LocalTime Now() override {
    ++now_calls_;
    if (clock_.empty()) return target().Now();
    LocalTime t = clock_.front();
    if (clock_.size() > 1) clock_.pop_front();
    return t;
  }
  int64_t WallClockNs() override {
    return wall_clock_ns_ ? *wall_clock_ns_ : target().WallClockNs();
  }
  bool GetEnv(const std::string& name, std::string* value) override {
    auto it = env_.find(name);
    if (it == env_.end()) return target().GetEnv(name, value);
    if (!it->second) return false;
    *value = *it->second;
    return true;
  }

  ChildResult RunProcess(const std::string& program,
                         const std::vector<std::string>& args) override {
    runs_.push_back(RunCall{program, args, console_.polling});
    if (run_script_.empty()) return target().RunProcess(program, args);
    ScriptedRun next = run_script_.front();
    run_script_.pop_front();
    if (next.run_real) target().RunProcess(program, args);
    return next.result;
  }

  Console& console() override { return console_; }
  void Tone(int hertz, int milliseconds) override { tones_.emplace_back(hertz, milliseconds); }
  void Silence() override { ++silences_; }
  void Delay(int milliseconds) override { delays_.push_back(milliseconds); }
  void SetBreakChecking(bool on) override { break_checking_ = on; }
  void CatchStopSignals() override { catching_stop_signals_ = true; }
  int StopSignal() override {
    if (stop_signal_ == 0) return 0;
    if (stop_after_ > 0) {
      --stop_after_;
      return 0;
    }
    return stop_signal_;
  }

 private:
  struct OpenFault {
    std::string part;
    DosError code;
    std::optional<OpenMode> mode;
  };
  struct DiskFull {
    std::string part;
    int64_t remaining;
  };
  struct ReadFault {
    std::string part;
    int64_t offset;
    DosError code;
    bool truncate;
  };
  struct KillWrite {
    std::string part;
    int nth;
  };
  struct ScriptedRun {
    ChildResult result;
    bool run_real;
  };

  // Tracks its own position to apply read limits; the budget for a full
  // disk is shared by all files of the rule.
  class FaultFile : public File {
   public:
    FaultFile(std::unique_ptr<File> real, DiskFull* full, const ReadFault* read, bool append,
              KillWrite* kill = nullptr)
        : real_(std::move(real)), full_(full), read_(read), kill_(kill) {
      // The start position only places the injected faults; a size that
      // cannot be had starts them at 0.
      if (append) (void)real_->Size(&pos_);
    }
    Status Read(void* buf, size_t n, size_t* got) override {
      *got = 0;
      if (read_) {
        int64_t end = pos_ + static_cast<int64_t>(n);
        if (end > read_->offset) {
          if (!read_->truncate) return Status::Error(read_->code, "injected read fault");
          n = pos_ >= read_->offset ? 0 : static_cast<size_t>(read_->offset - pos_);
        }
      }
      Status s = real_->Read(buf, n, got);
      pos_ += static_cast<int64_t>(*got);
      return s;
    }
    Status Write(const void* data, size_t n) override {
      if (kill_ && --kill_->nth == 0) ::kill(::getpid(), SIGKILL);
      if (full_ && static_cast<int64_t>(n) > full_->remaining) {
        size_t fits = static_cast<size_t>(full_->remaining > 0 ? full_->remaining : 0);
        // What fits goes in; the write fails as a full disk either way.
        if (fits > 0) (void)real_->Write(data, fits);
        pos_ += static_cast<int64_t>(fits);
        full_->remaining = 0;
        return Status::Error(kDosWriteFault, "injected disk full");
      }
      Status s = real_->Write(data, n);
      if (s.ok()) {
        pos_ += static_cast<int64_t>(n);
        if (full_) full_->remaining -= static_cast<int64_t>(n);
      }
      return s;
    }
    Status Seek(int64_t offset) override {
      Status s = real_->Seek(offset);
      if (s.ok()) pos_ = offset;
      return s;
    }
    Status Size(int64_t* size) override {
      Status s = real_->Size(size);
      if (s.ok() && read_ && read_->truncate && *size > read_->offset) *size = read_->offset;
      return s;
    }
    Status Sync() override { return real_->Sync(); }
    Status Close() override { return real_->Close(); }

   private:
    std::unique_ptr<File> real_;
    DiskFull* full_;
    const ReadFault* read_;
    KillWrite* kill_;
    int64_t pos_ = 0;
  };

  static bool Has(const std::string& path, const std::string& part) {
    return path.find(part) != std::string::npos;
  }
  DosError RenameFault(const std::string& from, const std::string& to) const {
    for (const auto& f : rename_faults_) {
      if (Has(from, f.first) || Has(to, f.first)) return f.second;
    }
    return kDosOk;
  }

  RecordingConsole console_;
  std::vector<OpenFault> open_faults_;
  std::deque<DiskFull> disk_full_;  // deque: FaultFiles keep pointers
  std::deque<ReadFault> read_faults_;
  std::deque<KillWrite> kill_writes_;  // deque: FaultFiles keep pointers
  std::string kill_rename_;
  std::vector<std::pair<std::string, DosError>> rename_faults_;
  std::vector<std::pair<std::string, DosError>> delete_faults_;
  std::vector<std::pair<std::string, DosError>> find_faults_;
  std::deque<LocalTime> clock_;
  std::optional<int64_t> wall_clock_ns_;
  std::deque<ScriptedRun> run_script_;
  std::vector<RunCall> runs_;
  std::vector<std::pair<int, int>> tones_;
  std::vector<int> delays_;
  int silences_ = 0;
  bool break_checking_ = true;
  bool catching_stop_signals_ = false;
  int stop_after_ = 0;
  int stop_signal_ = 0;
  int now_calls_ = 0;
  int sync_failures_ = 0;
  DosError sync_fault_code_ = kDosWriteFault;
  std::vector<std::string> synced_file_systems_;
  std::optional<std::string> program_dir_;
  std::optional<int64_t> free_space_;
  bool floppy_ = false;
  std::string space_asked_for_;
  std::map<std::string, std::optional<std::string>> env_;
};

}  // namespace js::testing
