// The settings of one run: the command line's parameters, the
// configuration and its rules, the directories the run works in, and
// whether it is a dry run.  Built once, before the walk, by
// RunSettingsBuilder; from then on read only (passed as const
// RunSettings&).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "platform/status.h"
#include "rules/flood_rules.h"
#include "rules/kill_rules.h"
#include "rules/message_rules.h"

namespace js {

struct RunSettings {
  RunSettings() = default;
  RunSettings(const RunSettings&) = delete;  // rules point into config
  RunSettings& operator=(const RunSettings&) = delete;

  std::vector<std::string> args;  // command-line parameters, argv[1..]
  Configuration config;
  // The one rule engine of the run, built from config: it chooses between
  // the plain tables and the character sets' folded ones.
  KillRules rules;
  // The address and allow rules, which decide together with rules.
  MessageRules message_rules;
  // FLOODLIMIT and CROSSPOST; flood_problems: their lines left out.
  FloodRules flood_rules;
  std::vector<ConfigProblem> flood_problems;

  std::string home_dir;     // the home directory: absolute, trailing "/"
  std::string work_dir;     // home_dir + "TMP/"; empty when it cannot be entered
  std::string return_text;  // absolute name of JUNKSIFT.TXT
  std::string mask_dir;     // trailing "/"
  std::string mask_pattern;

  // A dry run: the host changes nothing outside the scratch work
  // directory, and the pack command (which would change a bundle) is not
  // run; every line is marked.
  bool dry_run = false;
  // NETMAIL names no directory: said once at start-up, never again.
  bool netmail_dir_missing = false;
};

// Gathers a run's settings as the run sequence learns them, then hands
// them out once, read only.  The configuration's rules are built when the
// configuration is taken, so their problems can be told at start-up.
class RunSettingsBuilder {
 public:
  RunSettingsBuilder() : settings_(std::make_unique<RunSettings>()) {}

  // The settings as far as they are known; only the builder changes them.
  const RunSettings& partial() const { return *settings_; }

  void SetArgs(std::vector<std::string> args) { settings_->args = std::move(args); }
  void SetHomeDir(std::string dir) { settings_->home_dir = std::move(dir); }
  void SetDryRun(bool dry_run) { settings_->dry_run = dry_run; }
  // Takes the configuration and builds its rules (rules.problems() tells
  // what a character set cannot hold).
  void SetConfiguration(Configuration config);
  void SetReturnText(std::string path) { settings_->return_text = std::move(path); }
  void SetMask(std::string dir, std::string pattern) {
    settings_->mask_dir = std::move(dir);
    settings_->mask_pattern = std::move(pattern);
  }
  void SetWorkDir(std::string dir) { settings_->work_dir = std::move(dir); }
  void SetNetmailDirMissing(bool missing) { settings_->netmail_dir_missing = missing; }

  // Hands the settings out; the builder is empty afterwards.  Fails, and
  // keeps them, when a directory named (home, work, mask) does not end in
  // "/".
  Status Build(std::unique_ptr<const RunSettings>* settings);

 private:
  std::unique_ptr<RunSettings> settings_;
};

}  // namespace js
