/*
 * Turns the configuration into rules inside the settings object and hands that object out once its
 * directory names are checked.
 */
#include "run/run_settings.h"

namespace js {

namespace {

// A directory name as the run uses it: empty (none) or ending in "/".
bool IsDirectoryName(const std::string& dir) {
  return dir.empty() || dir.back() == '/';
}

}  // namespace

void RunSettingsBuilder::SetConfiguration(Configuration config) {
  // Moved in before the rules are built, since they point into config where it finally lies.
  settings_->config = std::move(config);
  settings_->rules.Build(settings_->config);
  settings_->message_rules.Build(settings_->config, &settings_->rules);
  settings_->flood_problems.clear();
  settings_->flood_rules = ReadFloodRules(settings_->config, &settings_->flood_problems);
}

// Success leaves settings_ null, so no setter, partial() or second Build may follow.
Status RunSettingsBuilder::Build(std::unique_ptr<const RunSettings>* settings) {
  const RunSettings& s = *settings_;
  for (const std::string* dir : {&s.home_dir, &s.work_dir, &s.mask_dir}) {
    if (!IsDirectoryName(*dir)) {
      return Status::Error(kDosPathNotFound, "Directory name without a trailing /: " + *dir);
    }
  }
  *settings = std::move(settings_);
  return Status::Ok();
}

}  // namespace js
