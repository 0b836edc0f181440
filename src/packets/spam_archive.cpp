#include "packets/spam_archive.h"

#include <cstdint>
#include <limits>

#include "support/text.h"

namespace js {

namespace {

constexpr const char* kFileSpamPacket = "FileSpamPacket";
constexpr const char* kAddRepackEntry = "AddRepackEntry";

}  // namespace

SpamArchive::SpamArchive(RunContext& ctx)
    : ctx_(ctx), dir_(ctx.program_dir + "SPAMMED/") {}

int32_t SpamArchive::FileSpamPacket(PacketJob& job, size_t k, std::string* path) {
  Host& host = ctx_.host;
  std::unique_ptr<File> file;
  std::string name;
  for (;;) {
    if (ctx_.highest_spam_number == std::numeric_limits<int32_t>::max()) {
      RuntimeError(host, kDosFileExists, kFileSpamPacket);
    }
    ++ctx_.highest_spam_number;
    name = ZeroPadNumber(ctx_.highest_spam_number, 8) + ".PKT";
    *path = dir_ + name;
    Status status = host.OpenFile(*path, OpenMode::kCreateNew, &file);
    if (status.ok()) break;
    // A number already taken (HIGHEST.DAT lost or older than the archive)
    // moves on to the next one; anything else is fatal.
    if (status.code() != kDosFileExists) RuntimeError(host, status.code(), kFileSpamPacket);
  }
  ctx_.output.LogLine(false, "  Moved to     : SPAMMED/" + name);

  const IndexRow& row = job.index.rows.at(k - 1);
  static const uint8_t kTerminator[2] = {0, 0};
  Status status = file->Write(job.header.bytes.data(), job.header.bytes.size());
  if (status.ok()) status = CopyPacketRange(job.bytes, row.offset, row.end, file.get());
  if (status.ok()) status = file->Write(kTerminator, sizeof kTerminator);
  if (status.ok()) status = file->Close();
  if (!status.ok()) {
    // A partial copy is no spam packet: leave no file that looks like one.
    file.reset();
    host.DeleteFile(*path);
    RuntimeError(host, status.code(), kFileSpamPacket);
  }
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
  if (!status.ok()) RuntimeError(host, status.code(), kAddRepackEntry);
  return file;
}

void SpamArchive::AddRepackEntry(const RepackEntry& entry) {
  if (!batch_) batch_ = OpenScript("REPACK.BAT", RepackBatchHead());
  if (!shell_) shell_ = OpenScript("REPACK.SH", RepackShellHead());
  const std::string batch_text = RepackBatchEntry(entry);
  Status status = batch_->Write(batch_text.data(), batch_text.size());
  if (!status.ok()) RuntimeError(ctx_.host, status.code(), kAddRepackEntry);
  const std::string shell_text = RepackShellEntry(entry);
  status = shell_->Write(shell_text.data(), shell_text.size());
  if (!status.ok()) RuntimeError(ctx_.host, status.code(), kAddRepackEntry);
}

void SpamArchive::Flush() {
  for (auto* script : {&batch_, &shell_}) {
    if (!*script) continue;
    Status status = (*script)->Close();
    if (!status.ok()) RuntimeError(ctx_.host, status.code(), kAddRepackEntry);
    script->reset();
  }
}

}  // namespace js
