// The host of a dry run: it reads everything as the base host does but
// changes nothing outside its scratch directory.  Below the scratch
// directory files and directories are created, written, renamed and
// removed for real (bundles are unpacked and packets rewritten there).
// Everywhere else every change is only acted out, answering as the base
// host would so that the run takes the same course and writes the same
// lines:
// - a file opened for writing takes its bytes and drops them (one opened
//   for reading still reads the real file); creating a file that exists
//   exclusively, or appending to a missing one, fails as it would;
// - deleting, making a directory and syncing succeed without effect;
// - a lock whose file is missing is not taken (taking it would create the
//   file); other locks are held as in a real run;
// - a rename from the scratch directory to elsewhere removes the scratch
//   file (it has left), other renames leave both names as they are; a
//   rename that would not replace fails when the target exists.
// Paths are compared as written, made absolute against the current
// directory; child processes run as they are (the run starts only the
// unpack commands, in the scratch directory).
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/host.h"

namespace js {

class DryRunHost : public Host {
 public:
  // scratch: an absolute directory with a trailing "/".
  DryRunHost(Host& base, std::string scratch);

  Status OpenFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  Status DeleteFile(const std::string& path) override;
  Status RenameReplace(const std::string& from, const std::string& to) override;
  Status RenameNoReplace(const std::string& from, const std::string& to) override;
  Status SyncDirectory(const std::string& dir) override;
  Status SyncFileSystem(const std::string& path) override;
  bool FileExists(const std::string& path) override { return base_.FileExists(path); }
  Status GetFileInfo(const std::string& path, FileInfo* owner) override {
    return base_.GetFileInfo(path, owner);
  }
  Status SetOwner(const std::string& path, const FileInfo& owner) override;
  // Locks like a real run, except where the lock would create its file.
  Status TryLock(const std::string& path, std::unique_ptr<HeldLock>* lock) override;
  Status MakeDir(const std::string& path) override;
  Status ChangeDir(const std::string& path) override { return base_.ChangeDir(path); }
  std::string CurrentDir() override { return base_.CurrentDir(); }
  Status MakeTempDir(std::string* path) override { return base_.MakeTempDir(path); }
  Status RemoveTree(const std::string& path) override;
  Status FindFiles(const std::string& dir, const std::string& pattern, int attributes,
                   std::vector<DirEntry>* entries) override {
    return base_.FindFiles(dir, pattern, attributes, entries);
  }
  Status FindFileNames(const std::string& dir, const std::string& pattern,
                       std::vector<std::string>* names) override {
    return base_.FindFileNames(dir, pattern, names);
  }
  Status ListEntries(const std::string& dir, std::vector<DirEntry>* entries) override {
    return base_.ListEntries(dir, entries);
  }
  Status ResolvePath(const std::string& path, std::string* real, bool* is_link) override {
    return base_.ResolvePath(path, real, is_link);
  }
  bool SameFileSystem(const std::string& a, const std::string& b) override {
    return base_.SameFileSystem(a, b);
  }
  Status FreeSpace(const std::string& path, int64_t* bytes) override {
    return base_.FreeSpace(path, bytes);
  }
  bool IsFloppyDrive(const std::string& path) override { return base_.IsFloppyDrive(path); }
  std::string ProgramDir() override { return base_.ProgramDir(); }
  LocalTime Now() override { return base_.Now(); }
  int64_t WallClockNs() override { return base_.WallClockNs(); }
  bool GetEnv(const std::string& name, std::string* value) override {
    return base_.GetEnv(name, value);
  }
  ChildResult RunProcess(const std::string& program,
                         const std::vector<std::string>& args) override {
    return base_.RunProcess(program, args);
  }
  Console& console() override { return base_.console(); }
  void Tone(int hertz, int milliseconds) override { base_.Tone(hertz, milliseconds); }
  void Silence() override { base_.Silence(); }
  void Delay(int milliseconds) override { base_.Delay(milliseconds); }
  void SetBreakChecking(bool on) override { base_.SetBreakChecking(on); }
  void CatchStopSignals() override { base_.CatchStopSignals(); }
  int StopSignal() override { return base_.StopSignal(); }
  void AtExit(std::function<void()> hook) override { base_.AtExit(std::move(hook)); }
  [[noreturn]] void Exit(int status) override {
    base_.Exit(status);
    std::_Exit(status);  // a base whose Exit returned
  }

  // True when path (made absolute) lies below the scratch directory.
  bool InScratch(const std::string& path);

 private:
  Host& base_;
  std::string scratch_;
};

}  // namespace js
