// A File held in memory: reads, writes and seeks work on a byte string as
// on a disk file.  For callers that hold a file's image already (tests,
// fuzz targets) and want the same code path as for a file on disk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace js {

class MemoryFile : public File {
 public:
  explicit MemoryFile(std::string bytes = {}) : bytes_(std::move(bytes)) {}

  Status Read(void* buf, size_t n, size_t* got) override;
  Status Write(const void* data, size_t n) override;
  Status Seek(int64_t offset) override;
  Status Size(int64_t* size) override;
  Status Sync() override { return Status::Ok(); }
  Status Close() override { return Status::Ok(); }

  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  size_t position_ = 0;
};

}  // namespace js
