/*
 * Chooses the home directory from the candidates in order of precedence, and builds the
 * configuration path and the error lines from that choice. The result carries its source along, so
 * the messages can name where the directory came from.
 */
#include "driver/home.h"

#include "support/paths.h"

namespace js {

namespace {

// Only "/" ends a directory here: a host directory name may end in ":".
std::string AbsoluteDir(const std::string& start_dir, const std::string& dir) {
  std::string path = ExpandPath(start_dir, dir);
  // Callers append file names without a separator, so "/srv/junk" must become "/srv/junk/". An
  // empty path becomes "/".
  if (path.empty() || path.back() != '/') path.push_back('/');
  return path;
}

}  // namespace

Home ChooseHome(const HomeInputs& in) {
  if (!in.option.empty()) return {AbsoluteDir(in.start_dir, in.option), "--home", ""};
  if (!in.env.empty()) return {AbsoluteDir(in.start_dir, in.env), "JUNKSIFT_HOME", ""};
  if (in.program_dir_has_config) {
    return {AbsoluteDir(in.start_dir, in.program_dir), "program directory", ""};
  }
  // Only this case fills program_config, and CannotEnterHomeLines tells the installed default by
  // that.
  return {AbsoluteDir(in.start_dir, in.installed_default), "installed default",
          AbsoluteDir(in.start_dir, in.program_dir) + "JUNKSIFT.CFG"};
}

std::vector<std::string> CannotEnterHomeLines(const Home& home) {
  const std::string cannot_enter =
      "Cannot enter the home directory " + home.dir + " (" + home.source + ")";
  if (home.program_config.empty()) {
    return {cannot_enter,
            "Create it, or name another with --home or JUNKSIFT_HOME; see junksift --help"};
  }
  return {"No JUNKSIFT.CFG beside the program: " + home.program_config, cannot_enter,
          "Put JUNKSIFT.CFG beside the program, create the home directory, or name another",
          "with --home or JUNKSIFT_HOME; see junksift --help"};
}

std::string ConfigFilePath(const std::string& start_dir, const std::string& option,
                           const Home& home) {
  if (!option.empty()) return ExpandPath(start_dir, option);
  return home.dir + "JUNKSIFT.CFG";
}

}  // namespace js
