/*
 * Keeps one number in a file as four bytes, lowest first, built and split by shifts so that the
 * machine's own byte order does not matter.
 */
#include "run/highest_spam.h"

#include <memory>

namespace js {

int32_t LoadHighestSpamNumber(Host& host, const std::string& path) {
  std::unique_ptr<File> file;
  if (!host.OpenFile(path, OpenMode::kReadOnly, &file).ok()) return 0;
  uint8_t record[4] = {};
  size_t got = 0;
  if (!file->Read(record, sizeof record, &got).ok() || got != sizeof record) return 0;
  // Bytes 2C 01 00 00 give 0x12C, 300. Each byte is made unsigned 32-bit before its shift, so a
  // high top byte cannot overflow a signed int.
  return static_cast<int32_t>(static_cast<uint32_t>(record[0]) |
                              static_cast<uint32_t>(record[1]) << 8 |
                              static_cast<uint32_t>(record[2]) << 16 |
                              static_cast<uint32_t>(record[3]) << 24);
}

Status SaveHighestSpamNumber(Host& host, const std::string& path, int32_t value) {
  std::unique_ptr<File> file;
  if (!host.OpenFile(path, OpenMode::kCreate, &file).ok()) return Status::Ok();
  const auto v = static_cast<uint32_t>(value);
  const uint8_t record[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                             static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  Status status = file->Write(record, sizeof record);
  if (status.ok()) status = file->Sync();
  // Closed after a failed write or sync too, but the earlier failure is returned.
  Status closed = file->Close();
  return status.ok() ? closed : status;
}

}  // namespace js
