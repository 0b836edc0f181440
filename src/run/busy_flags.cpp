#include "run/busy_flags.h"

#include <algorithm>

#include "support/paths.h"
#include "support/text.h"
#include "support/text_lines.h"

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

std::string ReadFlowFile(Host& host, const std::string& path) {
  std::string text;
  std::unique_ptr<File> file;
  if (!host.OpenFile(path, OpenMode::kReadOnly, &file).ok()) return text;
  TextLineReader reader(*file, /*ctrl_z_ends=*/false, kFlowLineMax);
  std::string line;
  while (reader.Next(&line)) text += line + "\n";
  return text;
}

// The nodes that own dir + name.
std::vector<Owner> OwnersOf(Host& host, const std::string& dir, const std::string& name) {
  std::vector<Owner> owners;
  if (std::string node = PacketNode(name); !node.empty()) {
    AddOwner(&owners, node, LowerExtension(name));
  }
  std::vector<std::string> flows;
  if (!host.FindFileNames(dir, "*.?LO", &flows).ok()) return owners;
  for (const std::string& flow : flows) {
    const std::string node = FlowFileNode(flow);
    if (node.empty()) continue;
    if (FlowFileLists(ReadFlowFile(host, dir + flow), name)) {
      AddOwner(&owners, node, LowerExtension(flow));
    }
  }
  return owners;
}

// A busy or call flag of the node in dir, or empty.
std::string FlagOf(Host& host, const std::string& dir, const std::string& node) {
  std::vector<DirEntry> flags;
  if (!host.FindFiles(dir, node + ".?SY", kAttrArchive | kAttrDirectory, &flags).ok()) {
    return "";
  }
  for (const DirEntry& flag : flags) {
    const std::string upper = UpCaseText(flag.name);
    if (upper.ends_with(".BSY") || upper.ends_with(".CSY")) return dir + flag.name;
  }
  return "";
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

BusyFlags::BusyFlags() : held_(std::make_shared<std::vector<std::string>>()) {}

BusyFlags::Claim BusyFlags::ClaimFor(Host& host, const std::string& path, std::string* why) {
  std::string dir, name;
  SplitPath(path, &dir, &name);
  const std::vector<Owner> owners = OwnersOf(host, dir, name);
  if (owners.empty()) return Claim::kNoNode;
  RegisterExitRelease(host);
  for (const Owner& owner : owners) {
    std::string flag = FlagOf(host, dir, owner.node);
    // Already ours: the node owns another name of this file too.
    if (std::find(held_->begin(), held_->end(), flag) != held_->end()) continue;
    if (flag.empty()) {
      flag = dir + FlagName(owner.node, owner.lower);
      std::unique_ptr<File> file;
      Status status = host.OpenFile(flag, OpenMode::kCreateNew, &file);
      if (status.ok()) {
        file->Close();
        held_->push_back(flag);
        continue;
      }
      // Lost the race to the mailer: busy.  Any other failure: the node's
      // files cannot be guarded, so they are not changed either.
      *why = status.code() == kDosFileExists
                 ? "Node busy (" + flag + ")"
                 : "Busy flag " + flag + " cannot be made (" + ReasonText(status) + ")";
    } else {
      *why = "Node busy (" + flag + ")";
    }
    ReleaseAll(host);
    return Claim::kBusy;
  }
  return Claim::kClaimed;
}

void BusyFlags::ReleaseAll(Host& host) {
  for (const std::string& flag : *held_) (void)host.DeleteFile(flag);
  held_->clear();
}

void BusyFlags::RegisterExitRelease(Host& host) {
  if (hook_registered_) return;
  hook_registered_ = true;
  std::weak_ptr<std::vector<std::string>> weak = held_;
  host.AtExit([&host, weak] {
    if (auto held = weak.lock()) {
      for (const std::string& flag : *held) (void)host.DeleteFile(flag);
      held->clear();
    }
  });
}

}  // namespace js
