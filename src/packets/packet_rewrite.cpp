#include "packets/packet_rewrite.h"

#include <memory>
#include <string>

#include "support/paths.h"
#include "support/text.h"

namespace js {

namespace {

constexpr const char* kRewritePacket = "RewritePacket";
constexpr const char* kTempName = "JUNKSIFT.TMP";

// Writes the new packet to temp_path and syncs it.  Returns the first
// failure, leaving no temporary file behind then.
Status WriteRewritten(Host& host, PacketJob& job, const std::string& temp_path) {
  std::unique_ptr<File> out;
  Status status = host.OpenFile(temp_path, OpenMode::kCreate, &out);
  if (!status.ok()) return status;
  static const uint8_t kTerminator[2] = {0, 0};
  const MessageIndex& index = job.index;
  status = out->Write(job.header.bytes.data(), job.header.bytes.size());
  // Kept messages stand next to each other in the packet: copy each run
  // of them in one piece.
  size_t k = 0;
  while (status.ok() && k < index.rows.size()) {
    if (index.rows[k].removal) {
      ++k;
      continue;
    }
    const int64_t begin = index.rows[k].offset;
    while (k < index.rows.size() && !index.rows[k].removal) ++k;
    status = CopyPacketRange(job.bytes, begin, index.rows[k - 1].end, out.get());
  }
  if (status.ok()) status = out->Write(kTerminator, sizeof kTerminator);
  if (status.ok()) {
    status = CopyPacketRange(job.bytes, index.tail_offset, index.packet_size, out.get());
  }
  if (status.ok()) status = out->Sync();
  if (status.ok()) status = out->Close();
  if (!status.ok()) {
    out.reset();
    host.DeleteFile(temp_path);
  }
  return status;
}

}  // namespace

void RewritePacket(RunContext& ctx, PacketJob& job) {
  ctx.output.LogLine(false, "  " + RepeatChar('-', 58));
  // A packet whose matches all stay (protected senders) comes out as it
  // was: leave the file alone.
  if (!job.index.AnyRemoval()) return;

  Host& host = ctx.host;
  std::string packet_dir, packet_file;
  SplitPath(job.packet_name, &packet_dir, &packet_file);
  const std::string current = host.CurrentDir();
  if (packet_dir.empty()) packet_dir = current;
  const std::string work_dir = ctx.work_dir.empty() ? current : ctx.work_dir;

  std::string temp_path = work_dir + kTempName;
  if (!host.SameFileSystem(work_dir, packet_dir)) temp_path = packet_dir + kTempName;
  Status status = WriteRewritten(host, job, temp_path);
  if (!status.ok()) RuntimeError(host, status.code(), kRewritePacket);
  status = host.RenameReplace(temp_path, job.packet_name);
  if (status.code() == kDosNotSameDevice && temp_path != packet_dir + kTempName) {
    // Same device but no rename between them (a bind mount): write the
    // copy beside the packet instead.
    host.DeleteFile(temp_path);
    temp_path = packet_dir + kTempName;
    status = WriteRewritten(host, job, temp_path);
    if (!status.ok()) RuntimeError(host, status.code(), kRewritePacket);
    status = host.RenameReplace(temp_path, job.packet_name);
  }
  if (!status.ok()) {
    host.DeleteFile(temp_path);
    RuntimeError(host, status.code(), kRewritePacket);
  }
  status = host.SyncDirectory(packet_dir);
  if (!status.ok()) RuntimeError(host, status.code(), kRewritePacket);
}

}  // namespace js
