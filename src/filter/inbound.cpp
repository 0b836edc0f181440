#include "filter/inbound.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "support/number_text.h"
#include "support/paths.h"
#include "support/upper_case.h"

namespace js {

namespace {

constexpr int32_t kHighestFallback = 99999999;  // eight digits

// True when the search finds no plain file of this name (in any case).
bool NameIsFree(Host& host, const std::string& dir, const std::string& name) {
  std::vector<DirEntry> entries;
  Status status = host.FindFiles(dir, name, kAttrArchive, &entries);
  if (status.ok()) return entries.empty();
  return status.IsFileNotFound() || status.code() == kDosNoMoreFiles;
}

// The number of an eight-digit name "NNNNNNNN.PKT" (any case), or -1.
int32_t FallbackNumberOf(const std::string& name) {
  if (name.size() != 12 || UpCaseText(name.substr(8)) != ".PKT") return -1;
  int32_t number = 0;
  for (size_t i = 0; i < 8; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

// Raises ctx.inbound_sequence to the highest fallback number the inbound
// directory holds.  False when it cannot be searched.
bool ScanFallbackNumbers(RunContext& ctx) {
  if (ctx.inbound_sequence_scanned) return true;
  std::vector<DirEntry> entries;
  Status status =
      ctx.host.FindFiles(ctx.config.inbound_dir, "????????.PKT", kAttrArchive, &entries);
  if (!status.ok() && !status.IsFileNotFound() && status.code() != kDosNoMoreFiles) {
    return false;
  }
  for (const DirEntry& entry : entries) {
    ctx.inbound_sequence = std::max(ctx.inbound_sequence, FallbackNumberOf(entry.name));
  }
  ctx.inbound_sequence_scanned = true;
  return true;
}

void SwitchInboundModeOff(RunContext& ctx, const std::string& why) {
  ctx.config.inbound_mode = false;
  ctx.MailLeft("! Inbound mode off: " + why);
}

}  // namespace

std::string InboundFallbackName(const std::string& inbound_dir, int32_t number) {
  return inbound_dir + ZeroPadNumber(number, 8) + ".PKT";
}

bool InboundReachable(RunContext& ctx, const std::string& dir) {
  const std::string& inbound = ctx.config.inbound_dir;
  if (inbound.empty()) {
    SwitchInboundModeOff(ctx, "no INBOUND directory configured");
    return false;
  }
  if (!ctx.host.SameFileSystem(dir, inbound)) {
    SwitchInboundModeOff(ctx, inbound + " is on another file system");
    return false;
  }
  return true;
}

bool MoveToInbound(RunContext& ctx, const std::string& packet_name) {
  Host& host = ctx.host;
  const std::string& inbound = ctx.config.inbound_dir;
  const std::string path = ExpandPath(host.CurrentDir(), packet_name);
  std::string packet_dir, file_name;
  SplitPath(path, &packet_dir, &file_name);
  if (!InboundReachable(ctx, packet_dir)) return false;

  if (host.RenameNoReplace(path, inbound + file_name).ok()) return true;

  if (!ScanFallbackNumbers(ctx)) return false;
  while (ctx.inbound_sequence < kHighestFallback) {
    ++ctx.inbound_sequence;
    const std::string name = ZeroPadNumber(ctx.inbound_sequence, 8) + ".PKT";
    if (!NameIsFree(host, inbound, name)) continue;
    Status status = host.RenameNoReplace(path, inbound + name);
    if (status.ok()) return true;
    // Taken meanwhile: the next number; any other failure ends the tries.
    if (status.code() != kDosAccessDenied || NameIsFree(host, inbound, name)) return false;
  }
  return false;
}

bool HandOverPacket(RunContext& ctx, const std::string& packet_name) {
  ctx.pending_packets.Commit(ctx.host);
  std::unique_ptr<File> file;
  Status status = ctx.host.OpenFile(packet_name, OpenMode::kReadOnly, &file);
  if (status.ok()) status = file->Sync();
  if (!status.ok()) {
    ctx.MailLeft("! Not moved to inbound, cannot sync (" + ReasonText(status) +
                 "): " + ExpandPath(ctx.host.CurrentDir(), packet_name));
    return false;
  }
  file.reset();
  return MoveToInbound(ctx, packet_name);
}

}  // namespace js
