// Pure path expansion and splitting.
#include "support/paths.h"

#include <vector>

#include "support/byte_sets.h"

namespace js {
namespace {

bool IsPathDelimiter(char c) {
  return c == '/' || c == ':' || c == '\0';
}

}  // namespace

// Joins, then rebuilds the path from its levels: base "/a/b" with "../c//d" goes through
// "/a/b/../c//d" to "/a/c/d".
std::string ExpandPath(std::string_view base, std::string_view path) {
  std::string joined;
  if (!path.empty() && path[0] == '/') {
    joined.assign(path);
  } else {
    joined.assign(base);
    joined.push_back('/');
    joined.append(path);
  }
  // Resolve level by level; ".." at the root stays at the root and empty
  // levels (from "//") vanish.
  std::vector<std::string_view> levels;
  // The levels are views into joined, so it must stay unchanged until out is built.
  std::string_view rest = joined;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view level = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (level.empty() || level == ".") continue;
    if (level == "..") {
      if (!levels.empty()) levels.pop_back();
      continue;
    }
    levels.push_back(level);
  }
  std::string out;
  for (std::string_view level : levels) {
    out.push_back('/');
    out.append(level);
  }
  // No levels left, as for "/..", means the root.
  return out.empty() ? "/" : out;
}

void SplitPath(std::string_view path, std::string* dir, std::string* file) {
  size_t slash = path.rfind('/');
  // Cutting after the slash keeps it with the directory: "/a/b.c" gives "/a/" and "b.c"; without a
  // slash, all of it is file.
  size_t cut = slash == std::string_view::npos ? 0 : slash + 1;
  if (dir) dir->assign(path.substr(0, cut));
  if (file) file->assign(path.substr(cut));
}

std::string DirectoryPart(std::string_view path) {
  std::string dir, file;
  SplitPath(path, &dir, &file);
  return dir;
}

std::string FileNamePart(std::string_view path) {
  // Unlike SplitPath, this also stops at ":", so "x:y" gives "y".
  size_t i = path.size();
  while (i > 0 && !IsPathDelimiter(path[i - 1])) --i;
  return std::string(path.substr(i));
}

std::string DirPathWithSlash(std::string_view path) {
  std::string out = StripChars(path, MakeCharSet(" "));
  // An empty path stays empty; adding a slash would turn it into the root.
  if (!out.empty() && out.back() != '/' && out.back() != ':') out.push_back('/');
  return out;
}

std::string StripTrailingSlash(std::string_view path) {
  std::string out(path);
  // Removes one slash only: "a//" becomes "a/".
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace js
