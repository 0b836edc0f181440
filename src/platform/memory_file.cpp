/*
 * Reads and writes share one position, which each moves on by the bytes transferred; Seek may set
 * it past the end, where a read gets 0 bytes.
 */
#include "platform/memory_file.h"

#include <algorithm>
#include <cstring>

namespace js {

Status MemoryFile::Read(void* buf, size_t n, size_t* got) {
  *got = position_ < bytes_.size() ? std::min(n, bytes_.size() - position_) : 0;
  if (*got > 0) std::memcpy(buf, bytes_.data() + position_, *got);
  position_ += *got;
  return Status::Ok();
}

Status MemoryFile::Write(const void* data, size_t n) {
  // Zeros fill the gap left by a seek past the end: 3 bytes, position 5 and n 2 give 7 bytes.
  if (bytes_.size() < position_ + n) bytes_.resize(position_ + n, '\0');
  if (n > 0) std::memcpy(bytes_.data() + position_, data, n);
  position_ += n;
  return Status::Ok();
}

Status MemoryFile::Seek(int64_t offset) {
  if (offset < 0) return Status::Error(kDosInvalidFunction);
  position_ = static_cast<size_t>(offset);
  return Status::Ok();
}

Status MemoryFile::Size(int64_t* size) {
  *size = static_cast<int64_t>(bytes_.size());
  return Status::Ok();
}

}  // namespace js
