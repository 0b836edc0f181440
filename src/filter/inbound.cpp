#include "filter/inbound.h"

#include <vector>

#include "support/paths.h"
#include "support/text.h"

namespace js {

namespace {

constexpr int32_t kFallbackTries = 101;

// True when the search finds no plain file of this name (in any case).
bool NameIsFree(Host& host, const std::string& dir, const std::string& name) {
  std::vector<DirEntry> entries;
  Status status = host.FindFiles(dir, name, kAttrArchive, &entries);
  if (status.ok()) return entries.empty();
  return status.code() == kDosFileNotFound || status.code() == kDosNoMoreFiles;
}

void SwitchInboundModeOff(RunContext& ctx, const std::string& why) {
  ctx.config.inbound_mode = false;
  ctx.MailLeft("! Inbound mode off: " + why);
}

}  // namespace

std::string InboundFallbackName(const std::string& inbound_dir, int32_t number) {
  return inbound_dir + ZeroPadNumber(number, 8) + ".PKT";
}

bool MoveToInbound(RunContext& ctx, const std::string& packet_name) {
  Host& host = ctx.host;
  const std::string& inbound = ctx.config.inbound_dir;
  const std::string path = ExpandPath(host.CurrentDir(), packet_name);
  std::string packet_dir, file_name;
  SplitPath(path, &packet_dir, &file_name);

  if (inbound.empty()) {
    SwitchInboundModeOff(ctx, "no INBOUND directory configured");
    return false;
  }
  if (!host.SameFileSystem(packet_dir, inbound)) {
    SwitchInboundModeOff(ctx, inbound + " is on another file system");
    return false;
  }

  if (host.RenameNoReplace(path, inbound + file_name).ok()) return true;

  const int32_t start = ctx.inbound_sequence;
  bool free = false;
  do {
    ++ctx.inbound_sequence;
    const std::string name = ZeroPadNumber(ctx.inbound_sequence, 8) + ".PKT";
    free = NameIsFree(host, inbound, name);
  } while (!free && ctx.inbound_sequence < start + kFallbackTries);
  if (!free) return false;
  return host.RenameNoReplace(path, InboundFallbackName(inbound, ctx.inbound_sequence)).ok();
}

bool HandOverPacket(RunContext& ctx, const std::string& packet_name) {
  ctx.pending_packets.Commit(ctx.host);
  return MoveToInbound(ctx, packet_name);
}

}  // namespace js
