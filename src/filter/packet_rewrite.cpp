#include "filter/packet_rewrite.h"

#include <memory>
#include <string>

#include "support/paths.h"
#include "support/text.h"

namespace js {

namespace {

constexpr const char* kRewritePacket = "RewritePacket";

// Writes the new packet to temp_path (not synced: the commit of the
// pending packets syncs whole file systems at once).  *written receives
// its size.  Returns the first failure, leaving no temporary file behind
// then.
Status WriteRewritten(Host& host, PacketJob& job, const std::string& temp_path,
                      int64_t* written) {
  *written = 0;
  std::unique_ptr<File> out;
  Status status = host.OpenFile(temp_path, OpenMode::kCreate, &out);
  if (!status.ok()) return status;
  static const uint8_t kTerminator[2] = {0, 0};
  const MessageIndex& index = job.index;
  int64_t size = static_cast<int64_t>(job.header.bytes.size());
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
    size += index.rows[k - 1].end - begin;
  }
  if (status.ok()) status = out->Write(kTerminator, sizeof kTerminator);
  if (status.ok()) {
    status = CopyPacketRange(job.bytes, index.tail_offset, index.packet_size, out.get());
    size += static_cast<int64_t>(sizeof kTerminator) + index.packet_size - index.tail_offset;
  }
  if (status.ok()) status = out->Close();
  if (!status.ok()) {
    out.reset();
    host.DeleteFile(temp_path);
    return status;
  }
  *written = size;
  return status;
}

}  // namespace

void RewritePacket(RunContext& ctx, PacketJob& job) {
  ctx.output.LogLine(false, "  " + RepeatChar('-', 58));
  // A packet whose matches all stay (protected senders) comes out as it
  // was: leave the file alone.
  if (!job.index.AnyRemoval()) return;

  Host& host = ctx.host;
  const std::string current = host.CurrentDir();
  const std::string packet_path = ExpandPath(current, job.packet_name);
  std::string packet_dir, packet_file;
  SplitPath(packet_path, &packet_dir, &packet_file);
  const std::string work_dir = ctx.work_dir.empty() ? current : ctx.work_dir;

  PendingPackets& pending = ctx.pending_packets;
  const std::string temp_name = pending.NextTempName();
  std::string temp_path = work_dir + temp_name;
  if (!host.SameFileSystem(work_dir, packet_dir)) temp_path = packet_dir + temp_name;
  int64_t written = 0;
  Status status = WriteRewritten(host, job, temp_path, &written);
  if (!status.ok()) RuntimeError(host, status.code(), kRewritePacket);
  pending.Add(host, temp_path, packet_path, {ExpandPath(current, ctx.home_dir + "SPAMMED/")},
              written);
  if (pending.Full()) pending.Commit(host);
}

}  // namespace js
