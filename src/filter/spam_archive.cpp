#include "filter/spam_archive.h"

#include <cstdint>
#include <limits>

#include "ftn/packet_plan.h"
#include "support/text.h"

namespace js {

namespace {

constexpr const char* kFileSpamPacket = "FileSpamPacket";
constexpr const char* kAddRepackEntry = "AddRepackEntry";

}  // namespace

SpamArchive::SpamArchive(RunContext& ctx)
    : ctx_(ctx), dir_(ctx.home_dir + "SPAMMED/") {}

int32_t SpamArchive::FileSpamPacket(PacketJob& job, size_t k, std::string* path,
                                    SpamCopy copy) {
  PhaseScope phase(ctx_.phases, Phase::kFile);
  Host& host = ctx_.host;
  std::unique_ptr<File> file;
  std::string name;
  for (;;) {
    if (ctx_.highest_spam_number == std::numeric_limits<int32_t>::max()) {
      ctx_.FatalFileStop(Status::Error(kDosFileExists, "", "No spam number left"),
                         kFileSpamPacket, dir_);
    }
    ++ctx_.highest_spam_number;
    name = ZeroPadNumber(ctx_.highest_spam_number, 8) + ".PKT";
    *path = dir_ + name;
    Status status = host.OpenFile(*path, OpenMode::kCreateNew, &file);
    if (status.ok()) break;
    // A number already taken (HIGHEST.DAT lost or older than the archive)
    // moves on to the next one; anything else is fatal.
    if (status.code() != kDosFileExists) ctx_.FatalFileStop(status, kFileSpamPacket, *path);
  }
  ctx_.output.LogLine(false, (copy == SpamCopy::kMoved ? "  Moved to     : SPAMMED/"
                                                       : "  Copied to    : SPAMMED/") +
                                name);

  const PacketPlan plan = SpamPacketPlan(job.index, k);
  Status status;
  if (PlanSize(plan) <= static_cast<int64_t>(job.bytes.window())) {
    // The usual case: the whole spam packet goes out in one write.
    buffer_.bytes.clear();
    status = WritePlan(job.bytes, plan, buffer_);
    if (status.ok()) {
      status = file->Write(reinterpret_cast<const uint8_t*>(buffer_.bytes.data()),
                           buffer_.bytes.size());
    }
  } else {
    // A message larger than the read window is copied a window at a time.
    FileSink sink(file.get());
    status = WritePlan(job.bytes, plan, sink);
  }
  if (status.ok()) status = file->Close();
  if (!status.ok()) {
    // A partial copy is no spam packet: leave no file that looks like one.
    file.reset();
    host.DeleteFile(*path);
    ctx_.FatalFileStop(status, kFileSpamPacket, *path);
  }
  // The copy goes with its packet: withdrawn when the packet stays as it
  // was after all.
  ctx_.pending_packets.NoteFiled(*path, copy == SpamCopy::kMoved);
  ctx_.filed_in_file.Add(*path, copy == SpamCopy::kMoved);
  return ctx_.highest_spam_number;
}

std::unique_ptr<File> SpamArchive::OpenScript(const char* name, const std::string& head) {
  Host& host = ctx_.host;
  const std::string path = dir_ + name;
  std::unique_ptr<File> file;
  if (host.OpenFile(path, OpenMode::kAppend, &file).ok()) return file;
  // Missing: create it with its head lines.  Never truncate one that
  // exists but cannot be appended to; that ends the run instead.
  Status status = host.OpenFile(path, OpenMode::kCreateNew, &file);
  if (status.ok()) status = file->Write(head.data(), head.size());
  if (!status.ok()) ctx_.FatalFileStop(status, kAddRepackEntry, path);
  return file;
}

void SpamArchive::AddRepackEntry(const RepackEntry& entry) {
  batch_text_ += RepackBatchEntry(entry);
  shell_text_ += RepackShellEntry(entry);
}

void SpamArchive::AppendScript(const char* name, const std::string& head, std::string* text) {
  if (text->empty()) return;
  std::unique_ptr<File> file = OpenScript(name, head);
  Status status = file->Write(text->data(), text->size());
  if (status.ok()) status = file->Close();
  if (!status.ok()) ctx_.FatalFileStop(status, kAddRepackEntry, dir_ + name);
  text->clear();
}

void SpamArchive::Flush() {
  PhaseScope phase(ctx_.phases, Phase::kFile);
  AppendScript("REPACK.BAT", RepackBatchHead(), &batch_text_);
  AppendScript("REPACK.SH", RepackShellHead(), &shell_text_);
}

void SpamArchive::DropEntries() {
  batch_text_.clear();
  shell_text_.clear();
}

}  // namespace js
