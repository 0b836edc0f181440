#include "driver/walk.h"

#include <algorithm>
#include <string>
#include <vector>

#include "driver/classify.h"
#include "filter/filter_packet.h"
#include "support/upper_case.h"

namespace js {

namespace {

std::string SignalName(int sig) {
  switch (sig) {
    case 1: return "SIGHUP";
    case 2: return "SIGINT";
    case 15: return "SIGTERM";
    default: return "signal " + std::to_string(sig);
  }
}

// A key at the terminal or a stop signal ends the walk after the entry in
// hand; a signal says so once.
bool WalkEnds(RunContext& ctx) {
  if (ctx.host.console().KeyWaiting()) return true;
  const int sig = ctx.host.StopSignal();
  if (sig == 0) return false;
  if (!ctx.walk_stopped) {
    ctx.walk_stopped = true;
    ctx.output.LogLine(false, "! " + SignalName(sig) + ": the walk ends, the rest waits for the next run");
  }
  return true;
}

bool IsPointDirectory(const std::string& name) {
  return UpCaseText(name).find(".PNT") == 8;
}

// A directory that cannot be searched leaves its mail as it is.
bool Search(RunContext& ctx, const std::string& dir, int attributes,
            std::vector<DirEntry>* entries) {
  Status status = ctx.host.FindFiles(dir, ctx.mask_pattern, attributes, entries);
  if (status.ok()) return true;
  ctx.MailLeft("! Cannot read directory " + dir + ": " + ReasonText(status));
  return false;
}

// Names the walk's coming plain packet files to the read-ahead
// (run/read_ahead.h), a few entries ahead of the walk, so its queue stays
// short however many files the directory holds.
class AheadFeeder {
 public:
  static constexpr size_t kEntriesAhead = 32;

  AheadFeeder(RunContext& ctx, const std::string& dir, const std::vector<DirEntry>& entries)
      : ctx_(ctx), dir_(dir), entries_(entries) {}

  // Before entry i is met.
  void Before(size_t i) {
    const size_t until = std::min(entries_.size(), i + 1 + kEntriesAhead);
    if (fed_ >= until) return;
    std::vector<std::string> packets;
    for (; fed_ < until; ++fed_) {
      const DirEntry& entry = entries_[fed_];
      if (entry.is_directory || entry.is_link) continue;
      std::string path = dir_ + entry.name;
      if (ClassifyPath(path) == MailFileKind::kPacket) packets.push_back(std::move(path));
    }
    ReadPacketsAhead(ctx_, packets);
  }

 private:
  RunContext& ctx_;
  const std::string& dir_;
  const std::vector<DirEntry>& entries_;
  size_t fed_ = 0;  // entries looked at so far
};

// Each file once, whatever names lead to it (run/mail_files.h).
void Meet(RunContext& ctx, const std::string& path) {
  if (ctx.mail_files.FirstMeeting(ctx.host, path)) ClassifyMailFile(ctx, path);
}

void WalkPointDirectory(RunContext& ctx, const std::string& name) {
  const std::string dir = ctx.mask_dir + name + "/";
  std::vector<DirEntry> files;
  if (!Search(ctx, dir, kAttrArchive, &files)) return;
  for (const DirEntry& file : files) {
    if (WalkEnds(ctx)) return;
    Meet(ctx, dir + file.name);
  }
}

}  // namespace

void WalkMailDirectory(RunContext& ctx) {
  std::vector<DirEntry> entries;
  if (!Search(ctx, ctx.mask_dir, kAttrArchive | kAttrDirectory, &entries)) return;
  const bool pattern_has_star = ctx.mask_pattern.find('*') != std::string::npos;
  AheadFeeder ahead(ctx, ctx.mask_dir, entries);
  for (size_t i = 0; i < entries.size(); ++i) {
    const DirEntry& entry = entries[i];
    if (WalkEnds(ctx)) return;
    if (!pattern_has_star || !entry.is_directory) {
      ahead.Before(i);
      Meet(ctx, ctx.mask_dir + entry.name);
    } else if (entry.name != "." && entry.name != ".." && IsPointDirectory(entry.name)) {
      WalkPointDirectory(ctx, entry.name);
    }
  }
}

}  // namespace js
