#include "driver/walk.h"

#include <vector>

#include "driver/classify.h"
#include "support/text.h"

namespace js {

namespace {

bool IsPointDirectory(const std::string& name) {
  return UpCaseText(name).find(".PNT") == 8;
}

void WalkPointDirectory(RunContext& ctx, const std::string& name) {
  const std::string dir = ctx.mask_dir + name + "/";
  std::vector<DirEntry> files;
  if (!ctx.host.FindFiles(dir, ctx.mask_pattern, kAttrArchive, &files).ok()) return;
  for (const DirEntry& file : files) {
    if (ctx.host.console().KeyWaiting()) return;
    ClassifyMailFile(ctx, dir + file.name);
  }
}

}  // namespace

void WalkMailDirectory(RunContext& ctx) {
  std::vector<DirEntry> entries;
  if (!ctx.host.FindFiles(ctx.mask_dir, ctx.mask_pattern, kAttrArchive | kAttrDirectory, &entries)
           .ok()) {
    return;
  }
  const bool pattern_has_star = ctx.mask_pattern.find('*') != std::string::npos;
  for (const DirEntry& entry : entries) {
    if (ctx.host.console().KeyWaiting()) return;
    if (!pattern_has_star || !entry.is_directory) {
      ClassifyMailFile(ctx, ctx.mask_dir + entry.name);
    } else if (entry.name != "." && entry.name != ".." && IsPointDirectory(entry.name)) {
      WalkPointDirectory(ctx, entry.name);
    }
  }
}

}  // namespace js
