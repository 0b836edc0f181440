// A host whose files live in memory, for fuzz targets that drive a file
// routine without touching the disk.  Reads return at most max_read bytes
// per call, so a target can cut a file into any pieces the reader must put
// together again.  Everything else is FaultHost's.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "testing/fault_host.h"

namespace js::fuzz {

class MemoryHost : public testing::FaultHost {
 public:
  std::map<std::string, std::string> files;  // by the name asked for
  size_t max_read = SIZE_MAX;

  Status OpenFile(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    auto it = files.find(path);
    if (mode == OpenMode::kCreate) {
      it = files.insert_or_assign(path, std::string()).first;
    } else if (it == files.end()) {
      return Status::Error(kDosFileNotFound);
    }
    *file = std::make_unique<Piece>(&it->second, max_read, mode == OpenMode::kAppend);
    return Status::Ok();
  }
  std::string CurrentDir() override { return "/var/lib/junksift/"; }

 private:
  class Piece : public File {
   public:
    Piece(std::string* bytes, size_t max_read, bool append)
        : bytes_(bytes), max_read_(max_read), position_(append ? bytes->size() : 0) {}
    Status Read(void* buf, size_t n, size_t* got) override {
      const size_t left = position_ < bytes_->size() ? bytes_->size() - position_ : 0;
      *got = std::min({n, max_read_, left});
      if (*got > 0) std::memcpy(buf, bytes_->data() + position_, *got);
      position_ += *got;
      return Status::Ok();
    }
    Status Write(const void* data, size_t n) override {
      if (bytes_->size() < position_ + n) bytes_->resize(position_ + n);
      if (n > 0) std::memcpy(bytes_->data() + position_, data, n);
      position_ += n;
      return Status::Ok();
    }
    Status Seek(int64_t offset) override {
      position_ = static_cast<size_t>(offset);
      return Status::Ok();
    }
    Status Size(int64_t* size) override {
      *size = static_cast<int64_t>(bytes_->size());
      return Status::Ok();
    }
    Status Sync() override { return Status::Ok(); }
    Status Close() override { return Status::Ok(); }

   private:
    std::string* bytes_;
    size_t max_read_;
    size_t position_;
  };
};

}  // namespace js::fuzz
