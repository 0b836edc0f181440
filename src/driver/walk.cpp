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
// stopped: the signal was said already.
bool WalkEnds(MailParts& parts, bool* stopped) {
  if (parts.host.console().KeyWaiting()) return true;
  const int sig = parts.host.StopSignal();
  if (sig == 0) return false;
  if (!*stopped) {
    *stopped = true;
    parts.record.output.LogLine(
        false, "! " + SignalName(sig) + ": the walk ends, the rest waits for the next run");
  }
  return true;
}

bool IsPointDirectory(const std::string& name) {
  return UpCaseText(name).find(".PNT") == 8;
}

// A directory that cannot be searched leaves its mail as it is.
bool Search(MailParts& parts, const std::string& dir, int attributes,
            std::vector<DirEntry>* entries) {
  Status status = parts.host.FindFiles(dir, parts.settings.mask_pattern, attributes, entries);
  if (status.ok()) return true;
  parts.record.MailLeft("! Cannot read directory " + dir + ": " + ReasonText(status));
  return false;
}

// Names the walk's coming plain packet files to the read-ahead
// (run/read_ahead.h), a few entries ahead of the walk, so its queue stays
// short however many files the directory holds.
class AheadFeeder {
 public:
  static constexpr size_t kEntriesAhead = 32;

  AheadFeeder(MailParts& parts, const std::string& dir, const std::vector<DirEntry>& entries)
      : parts_(parts), dir_(dir), entries_(entries) {}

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
    ReadPacketsAhead(parts_.host, parts_.settings, parts_.record.store, parts_.read_ahead, packets);
  }

 private:
  MailParts& parts_;
  const std::string& dir_;
  const std::vector<DirEntry>& entries_;
  size_t fed_ = 0;  // entries looked at so far
};

// Each file once, whatever names lead to it (run/mail_files.h).
FatalStop Meet(MailParts& parts, const std::string& path) {
  if (!parts.mail_files.FirstMeeting(parts.host, path)) return {};
  return ClassifyMailFile(parts, path);
}

FatalStop WalkPointDirectory(MailParts& parts, const std::string& name, bool* stopped) {
  const std::string dir = parts.settings.mask_dir + name + "/";
  std::vector<DirEntry> files;
  if (!Search(parts, dir, kAttrArchive, &files)) return {};
  for (const DirEntry& file : files) {
    if (WalkEnds(parts, stopped)) return {};
    if (FatalStop stop = Meet(parts, dir + file.name); !stop.ok()) return stop;
  }
  return {};
}

}  // namespace

FatalStop WalkMailDirectory(MailParts& parts) {
  const std::string& mask_dir = parts.settings.mask_dir;
  bool stopped = false;  // a stop signal was said
  std::vector<DirEntry> entries;
  if (!Search(parts, mask_dir, kAttrArchive | kAttrDirectory, &entries)) return {};
  const bool pattern_has_star = parts.settings.mask_pattern.find('*') != std::string::npos;
  AheadFeeder ahead(parts, mask_dir, entries);
  for (size_t i = 0; i < entries.size(); ++i) {
    const DirEntry& entry = entries[i];
    if (WalkEnds(parts, &stopped)) return {};
    FatalStop stop;
    if (!pattern_has_star || !entry.is_directory) {
      ahead.Before(i);
      stop = Meet(parts, mask_dir + entry.name);
    } else if (entry.name != "." && entry.name != ".." && IsPointDirectory(entry.name)) {
      stop = WalkPointDirectory(parts, entry.name, &stopped);
    }
    if (!stop.ok()) return stop;
  }
  return {};
}

}  // namespace js
