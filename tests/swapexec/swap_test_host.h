// A Host for the swap-exec tests: everything goes to the real host except
// what a test needs to steer or see: the free space and floppy answers of
// the file system, the text written to standard error (recorded, and
// "terminal" on request), and the commands started.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"

namespace js::testing {

class RecordingConsole : public Console {
 public:
  explicit RecordingConsole(Console& base) : base_(base) {}
  void SetAttribute(int attribute) override { base_.SetAttribute(attribute); }
  void Write(std::string_view text) override { base_.Write(text); }
  void WriteLine(std::string_view text) override { base_.WriteLine(text); }
  void WriteError(std::string_view text) override { error_text.append(text); }
  void Clear() override {}
  bool KeyWaiting() override { return false; }
  bool ErrorIsTerminal() override { return error_is_terminal; }
  void BeginKeyPolling() override {}
  void EndKeyPolling() override {}

  std::string error_text;
  bool error_is_terminal = false;

 private:
  Console& base_;
};

class SwapTestHost : public Host {
 public:
  SwapTestHost() : base_(RealHost()), console_(base_.console()) {}

  Status OpenFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    return base_.OpenFile(path, mode, file);
  }
  Status DeleteFile(const std::string& path) override {
    deleted.push_back(path);
    return base_.DeleteFile(path);
  }
  Status RenameReplace(const std::string& from, const std::string& to) override {
    return base_.RenameReplace(from, to);
  }
  Status RenameNoReplace(const std::string& from, const std::string& to) override {
    return base_.RenameNoReplace(from, to);
  }
  Status SyncDirectory(const std::string& dir) override { return base_.SyncDirectory(dir); }
  Status SyncFileSystem(const std::string& path) override { return base_.SyncFileSystem(path); }
  bool FileExists(const std::string& path) override { return base_.FileExists(path); }
  Status MakeDir(const std::string& path) override { return base_.MakeDir(path); }
  Status ChangeDir(const std::string& path) override { return base_.ChangeDir(path); }
  std::string CurrentDir() override { return base_.CurrentDir(); }
  Status FindFiles(const std::string& dir, const std::string& pattern, int attributes,
                   std::vector<DirEntry>* entries) override {
    return base_.FindFiles(dir, pattern, attributes, entries);
  }
  bool SameFileSystem(const std::string& a, const std::string& b) override {
    return base_.SameFileSystem(a, b);
  }
  Status FreeSpace(const std::string& path, int64_t* bytes) override {
    space_asked_for = path;
    if (free_space) {
      *bytes = *free_space;
      return Status::Ok();
    }
    return base_.FreeSpace(path, bytes);
  }
  bool IsFloppyDrive(const std::string& path) override {
    return floppy || base_.IsFloppyDrive(path);
  }
  std::string ProgramDir() override { return base_.ProgramDir(); }
  LocalTime Now() override { return base_.Now(); }
  bool GetEnv(const std::string& name, std::string* value) override {
    return base_.GetEnv(name, value);
  }
  ChildResult RunProcess(const std::string& program,
                         const std::vector<std::string>& args) override {
    started.push_back(program);
    started_args.push_back(args);
    return base_.RunProcess(program, args);
  }
  Console& console() override { return console_; }
  void Tone(int hertz, int milliseconds) override { base_.Tone(hertz, milliseconds); }
  void Silence() override { base_.Silence(); }
  void Delay(int milliseconds) override { base_.Delay(milliseconds); }
  void SetBreakChecking(bool on) override { base_.SetBreakChecking(on); }
  // Hooks stay with this host: the real one would keep them past the test.
  void AtExit(std::function<void()> hook) override { hooks_.push_back(std::move(hook)); }
  // Runs the hooks (last first) and ends the process with the recorded
  // standard error text on the real standard error, for death tests.
  [[noreturn]] void Exit(int status) override {
    for (auto it = hooks_.rbegin(); it != hooks_.rend(); ++it) (*it)();
    std::fwrite(console_.error_text.data(), 1, console_.error_text.size(), stderr);
    std::fflush(stderr);
    std::_Exit(status);
  }

  RecordingConsole& recording() { return console_; }

  std::optional<int64_t> free_space;  // answer of FreeSpace when set
  bool floppy = false;
  std::string space_asked_for;
  std::vector<std::string> deleted;
  std::vector<std::string> started;
  std::vector<std::vector<std::string>> started_args;

 private:
  Host& base_;
  RecordingConsole console_;
  std::vector<std::function<void()>> hooks_;
};

}  // namespace js::testing
