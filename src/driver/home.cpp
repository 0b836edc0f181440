#include "driver/home.h"

#include "support/paths.h"

namespace js {

namespace {

// Only "/" ends a directory here: a host directory name may end in ":".
std::string AbsoluteDir(const std::string& start_dir, const std::string& dir) {
  std::string path = ExpandPath(start_dir, dir);
  if (path.empty() || path.back() != '/') path.push_back('/');
  return path;
}

}  // namespace

Home ChooseHome(const HomeInputs& in) {
  if (!in.option.empty()) return {AbsoluteDir(in.start_dir, in.option), "--home"};
  if (!in.env.empty()) return {AbsoluteDir(in.start_dir, in.env), "JUNKSIFT_HOME"};
  if (in.program_dir_has_config) {
    return {AbsoluteDir(in.start_dir, in.program_dir), "program directory"};
  }
  return {AbsoluteDir(in.start_dir, in.installed_default), "installed default"};
}

std::string ConfigFilePath(const std::string& start_dir, const std::string& option,
                           const Home& home) {
  if (!option.empty()) return ExpandPath(start_dir, option);
  return home.dir + "JUNKSIFT.CFG";
}

}  // namespace js
