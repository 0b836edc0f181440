#include "filter/filter_packet.h"

#include <algorithm>
#include <limits>

#include "filter/handle_match.h"
#include "filter/packet_job.h"
#include "filter/packet_rewrite.h"
#include "filter/spam_archive.h"
#include "ftn/message_reader.h"
#include "rules/rules.h"
#include "support/text.h"

namespace js {

namespace {

constexpr const char* kFilterPacket = "FilterPacket";

int32_t AddWrapping(int32_t a, int64_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t SizeForDisplay(int64_t size) {
  return static_cast<int32_t>(std::min<int64_t>(size, std::numeric_limits<int32_t>::max()));
}

// Says how far the filter got in a damaged packet; the rest of it stays
// for the tosser to judge.
std::string DamagedPacketLine(const MessageIndex& index, const std::string& packet_name) {
  return "! Damaged PKT-file at offset " + std::to_string(index.damage_offset) + ": filtered " +
         NumberText(static_cast<int32_t>(index.count())) +
         " messages before it, kept the rest as it is: " + FileNamePart(packet_name);
}

}  // namespace

PacketOutcome FilterPacket(RunContext& ctx, const std::string& packet_name, int archive_type,
                           const std::string& archive_name) {
  PacketJob job;
  job.packet_name = packet_name;
  job.archive_type = archive_type;
  job.archive_name = archive_name;

  Status status = job.bytes.Open(ctx.host, packet_name);
  if (!status.ok()) RuntimeError(ctx.host, status.code(), kFilterPacket);
  size_t got = 0;
  status = job.bytes.Read(0, job.header.bytes.size(), job.header.bytes.data(), &got);
  if (!status.ok()) RuntimeError(ctx.host, status.code(), kFilterPacket);

  const int64_t size = job.bytes.size();
  ctx.counters.packet_count = AddWrapping(ctx.counters.packet_count, 1);
  ctx.counters.packet_bytes = AddWrapping(ctx.counters.packet_bytes, size);

  status = BuildMessageIndex(job.bytes, &job.index);
  if (!status.ok()) RuntimeError(ctx.host, status.code(), kFilterPacket);
  const size_t count = job.index.count();
  ctx.output.LogLine(false, PacketSummaryLine(packet_name, job.header,
                                              static_cast<int32_t>(count),
                                              SizeForDisplay(size)));
  switch (job.index.outcome) {
    case IndexOutcome::kTooMany:
      ctx.MailLeft("! PKT too big, " +
                                    NumberText(static_cast<int32_t>(kMaxPacketMessages)) +
                                    "+ messages in PKT-file, skipping");
      return PacketOutcome::kTooMany;
    case IndexOutcome::kNoMessages:
      ctx.output.LogLine(false, "! No messages in PKTfile, skipping");
      return PacketOutcome::kNoMessages;
    case IndexOutcome::kDamaged:
      ctx.MailLeft(DamagedPacketLine(job.index, packet_name));
      break;
    case IndexOutcome::kOk:
      break;
  }
  ctx.counters.message_count = AddWrapping(ctx.counters.message_count,
                                           static_cast<int64_t>(count));
  job.changed = false;

  SpamArchive archive(ctx);
  PackedMessage message;
  for (size_t k = 1; k <= count; ++k) {
    status = ReadPackedMessage(job.bytes, job.index, k, &message);
    if (!status.ok()) RuntimeError(ctx.host, status.code(), "ReadPackedMessage");
    const MatchResult match = ctx.config.CharsetsNamed()
                                  ? ctx.kill_rules.Test(message)
                                  : TestMessage(ctx.config, ctx.kill_text_matcher, message);
    if (match.any()) HandleMatch(ctx, job, archive, k, message, match);
  }
  archive.Flush();
  if (job.changed) RewritePacket(ctx, job);
  job.bytes.Close();
  ctx.output.Flush();  // the packet's log and report lines in one write each
  return job.index.outcome == IndexOutcome::kDamaged ? PacketOutcome::kDamaged
                                                     : PacketOutcome::kFiltered;
}

}  // namespace js
