#include "run/busy_flags.h"

#include <algorithm>

#include "support/paths.h"
#include "support/text_lines.h"
#include "support/upper_case.h"
#include "support/words.h"

namespace js {

namespace {

constexpr size_t kNodeLength = 8;
constexpr size_t kFlowLineMax = 4096;

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The node of "NNNNNNNN.?XY" when the last two letters are suffix (upper
// case, compared without regard to case).
std::string NodeWithSuffix(std::string_view name, std::string_view suffix) {
  if (name.size() != kNodeLength + 4 || name[kNodeLength] != '.') return "";
  if (!std::all_of(name.begin(), name.begin() + kNodeLength, IsHex)) return "";
  if (UpCaseText(name.substr(kNodeLength + 2)) != suffix) return "";
  return std::string(name.substr(0, kNodeLength));
}

std::string FileNameOf(std::string_view path) {
  const size_t cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// The lower-case form of a flag name goes with lower-case mail names.
std::string FlagName(const std::string& node, bool lower) {
  return node + (lower ? ".bsy" : ".BSY");
}

struct Owner {
  std::string node;
  bool lower = true;  // the owning file's extension was lower case
};

bool LowerExtension(std::string_view name) {
  return !name.empty() && name.back() >= 'a' && name.back() <= 'z';
}

void AddOwner(std::vector<Owner>* owners, const std::string& node, bool lower) {
  const std::string upper = UpCaseText(node);
  for (const Owner& o : *owners)
    if (UpCaseText(o.node) == upper) return;
  owners->push_back(Owner{node, lower});
}

// The text of the flow file at path.  One gone since the listing (the
// mailer finished with it) lists nothing; any other failure is returned.
Status ReadFlowFile(Host& host, const std::string& path, std::string* text) {
  text->clear();
  std::unique_ptr<File> file;
  Status opened = host.OpenFile(path, OpenMode::kReadOnly, &file);
  if (opened.IsFileNotFound()) return Status::Ok();
  if (!opened.ok()) return opened;
  TextLineReader reader(*file, /*ctrl_z_ends=*/false, kFlowLineMax);
  std::string line;
  while (reader.Next(&line)) *text += line + "\n";
  return reader.status();
}

// The nodes that own dir + name.  False with *why when a flow file of dir
// cannot be listed or read: whose the file is cannot be told then.
bool OwnersOf(Host& host, const std::string& dir, const std::string& name,
              std::vector<Owner>* owners, std::string* why) {
  if (std::string node = PacketNode(name); !node.empty()) {
    AddOwner(owners, node, LowerExtension(name));
  }
  std::vector<std::string> flows;
  if (Status listed = host.FindFileNames(dir, "*.?LO", &flows); !listed.ok()) {
    *why = "Flow files cannot be listed (" + ReasonText(listed) + ")";
    return false;
  }
  std::string text;
  for (const std::string& flow : flows) {
    const std::string node = FlowFileNode(flow);
    if (node.empty()) continue;
    if (Status read = ReadFlowFile(host, dir + flow, &text); !read.ok()) {
      *why = "Flow file " + flow + " cannot be read (" + ReasonText(read) + ")";
      return false;
    }
    if (FlowFileLists(text, name)) AddOwner(owners, node, LowerExtension(flow));
  }
  return true;
}

// A busy or call flag of the node in dir into *flag (empty: none).  False
// with *why when dir cannot be searched for one.
bool FlagOf(Host& host, const std::string& dir, const std::string& node, std::string* flag,
            std::string* why) {
  flag->clear();
  std::vector<DirEntry> flags;
  if (Status found = host.FindFiles(dir, node + ".?SY", kAttrArchive | kAttrDirectory, &flags);
      !found.ok()) {
    *why = "Busy flags cannot be looked for (" + ReasonText(found) + ")";
    return false;
  }
  for (const DirEntry& entry : flags) {
    const std::string upper = UpCaseText(entry.name);
    if (upper.ends_with(".BSY") || upper.ends_with(".CSY")) {
      *flag = dir + entry.name;
      return true;
    }
  }
  return true;
}

// Why the node of the foreign flag at path is left alone: busy, or busy
// for longer than stale_hours (0: never stale) by the flag's time.  A
// stale flag is named without its directory (the file's own), so the
// line keeps the file's path within the log's width.
std::string BusyReason(Host& host, const std::string& flag, int stale_hours) {
  FileInfo info;
  if (stale_hours > 0 && host.GetFileInfo(flag, &info).ok()) {
    constexpr int64_t kNsPerSecond = 1000000000;
    const int64_t age_seconds = (host.WallClockNs() - info.modified_ns) / kNsPerSecond;
    if (age_seconds > int64_t{stale_hours} * 3600) {
      return "Stale busy flag " + FileNameOf(flag) + " (older than " + std::to_string(stale_hours) +
             (stale_hours == 1 ? " hour)" : " hours)");
    }
  }
  return "Node busy (" + flag + ")";
}

// Makes the node's flag ours, or finds it ours already.  False with *why
// when the node is busy or its flag cannot be looked for or made.
bool HoldFlag(Host& host, const std::string& dir, const Owner& owner, int stale_hours,
              std::vector<std::string>* held, std::string* why) {
  std::string flag;
  if (!FlagOf(host, dir, owner.node, &flag, why)) return false;
  if (flag.empty()) {
    flag = dir + FlagName(owner.node, owner.lower);
    std::unique_ptr<File> file;
    Status status = host.OpenFile(flag, OpenMode::kCreateNew, &file);
    if (status.ok()) {
      // The flag is its name alone: nothing was written that a failed
      // close could lose.
      (void)file->Close();
      held->push_back(flag);
      return true;
    }
    // Lost the race to the mailer: busy.  Any other failure: the node's
    // files cannot be guarded, so they are not changed either.
    *why = status.IsFileExists()
               ? "Node busy (" + flag + ")"
               : "Busy flag " + flag + " cannot be made (" + ReasonText(status) + ")";
    return false;
  }
  // Already ours: the node owns another name of this file too.
  if (std::find(held->begin(), held->end(), flag) != held->end()) return true;
  *why = BusyReason(host, flag, stale_hours);
  return false;
}

}  // namespace

std::string PacketNode(std::string_view file_name) {
  return NodeWithSuffix(file_name, "UT");
}

std::string FlowFileNode(std::string_view file_name) {
  return NodeWithSuffix(file_name, "LO");
}

bool FlowFileLists(std::string_view flow_text, std::string_view file_name) {
  const std::string wanted = UpCaseText(file_name);
  size_t start = 0;
  while (start < flow_text.size()) {
    size_t end = flow_text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = flow_text.size();
    std::string line = TrimRight(TrimLeft(flow_text.substr(start, end - start)));
    start = end + 1;
    if (!line.empty() && std::string_view("#^-~@!").find(line[0]) != std::string_view::npos) {
      line.erase(0, 1);
    }
    if (!line.empty() && UpCaseText(FileNameOf(line)) == wanted) return true;
  }
  return false;
}

BusyFlags::BusyFlags() = default;

BusyFlags::Claim BusyFlags::ClaimFor(Host& host, const std::string& path, int stale_hours,
                                     std::string* why) {
  std::string dir, name;
  SplitPath(path, &dir, &name);
  std::vector<Owner> owners;
  if (!OwnersOf(host, dir, name, &owners, why)) {
    ReleaseAll(host);
    return Claim::kBusy;
  }
  if (owners.empty()) return Claim::kNoNode;
  for (const Owner& owner : owners) {
    if (!HoldFlag(host, dir, owner, stale_hours, &held_, why)) {
      ReleaseAll(host);
      return Claim::kBusy;
    }
  }
  return Claim::kClaimed;
}

void BusyFlags::ReleaseAll(Host& host) {
  for (const std::string& flag : held_) (void)host.DeleteFile(flag);
  held_.clear();
}

}  // namespace js
