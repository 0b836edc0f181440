#include "filter/packet_rewrite.h"

#include <memory>
#include <string>

#include "ftn/packet_plan.h"
#include "support/paths.h"
#include "support/text_layout.h"

namespace js {

namespace {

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
  const PacketPlan plan = RewritePlan(job.index);
  FileSink sink(out.get());
  status = WritePlan(job.bytes, plan, sink);
  if (status.ok()) out->StartWriteback();
  if (status.ok()) status = out->Close();
  if (!status.ok()) {
    out.reset();
    // Best effort: the first failure is the one returned.
    (void)host.DeleteFile(temp_path);
    return status;
  }
  *written = PlanSize(plan);
  return status;
}

}  // namespace

Status RewritePacket(Host& host, const RunSettings& settings, RunRecord& record,
                     PendingPackets& pending, PacketJob& job) {
  record.output.LogLine(false, "  " + RepeatChar('-', 58));
  // A packet whose matches all stay (protected senders) comes out as it
  // was: leave the file alone.
  if (!job.index.AnyRemoval()) return Status::Ok();

  const std::string current = host.CurrentDir();
  const std::string packet_path = ExpandPath(current, job.packet_name);
  std::string packet_dir, packet_file;
  SplitPath(packet_path, &packet_dir, &packet_file);
  const std::string work_dir = settings.work_dir.empty() ? current : settings.work_dir;

  PhaseScope phase(record.phases, Phase::kRewrite);
  const std::string temp_name = pending.NextTempName();
  std::string temp_path = work_dir + temp_name;
  if (!host.SameFileSystem(work_dir, packet_dir)) temp_path = packet_dir + temp_name;
  int64_t written = 0;
  Status status = WriteRewritten(host, job, temp_path, &written);
  if (!status.ok()) return status;
  // The new packet stands in for the old one, for the mailer as well: it
  // gets its owner, group and mode (as root; otherwise what may be given).
  FileInfo owner;
  if (host.GetFileInfo(packet_path, &owner).ok()) (void)host.SetOwner(temp_path, owner);
  // Returned netmail goes to disk with the spam archive, before the
  // packet loses the message it came from.
  std::vector<std::string> sync_dirs{ExpandPath(current, settings.home_dir + "SPAMMED/")};
  if (!settings.config.netmail_dir.empty() && !settings.netmail_dir_missing) {
    sync_dirs.push_back(settings.config.netmail_dir);
  }
  pending.Add(temp_path, packet_path, sync_dirs, written);
  return Status::Ok();
}

}  // namespace js
