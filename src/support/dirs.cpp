// Directory and file helpers over the Host.
#include "support/dirs.h"

#include "support/env_vars.h"
#include "support/paths.h"

namespace js {

bool ChangeDir(Host& host, const std::string& path) {
  std::string target = StripTrailingSlash(ExpandEnvVars(
      path, [&host](const std::string& name, std::string* value) { return host.GetEnv(name, value); }));
  if (target.empty()) return true;
  return host.ChangeDir(target).ok();
}

bool MakeDirPath(Host& host, const std::string& path) {
  std::string full = DirPathWithSlash(path);
  bool created = false;
  // Each "/" after the first character ends one level; the trailing "/"
  // makes the full path the last attempt.  A leading "/" asks for no
  // empty name.
  for (size_t i = 1; i < full.size(); ++i) {
    if (full[i] == '/') created = host.MakeDir(full.substr(0, i)).ok();
  }
  return created;
}

bool DeleteFile(Host& host, const std::string& path) { return host.DeleteFile(path).ok(); }

}  // namespace js
