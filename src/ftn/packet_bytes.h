// Random access to the bytes of one packet with few system calls.  A
// packet up to kWholePacketLimit bytes is read into memory with one read;
// a larger one is read through a window of that size, refilled from the
// requested offset, so the sequential passes of the filter (index scan,
// message reads, copies) read every byte about once per pass.  Memory held:
// at most kWholePacketLimit bytes, whatever the packet's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/status.h"

namespace js {

class PacketBytes {
 public:
  static constexpr size_t kWholePacketLimit = 4u << 20;

  PacketBytes() = default;
  PacketBytes(const PacketBytes&) = delete;
  PacketBytes& operator=(const PacketBytes&) = delete;

  // Opens the packet (read and write access asked, as for every packet) and
  // queries its size; a packet that fits the window is read at once.
  // window: the window size for larger packets (tests use small ones).
  Status Open(Host& host, const std::string& path, size_t window = kWholePacketLimit);
  // The same over a file already open (taken over and closed here).
  Status Open(std::unique_ptr<File> file, size_t window = kWholePacketLimit);
  // Serves a packet image held in memory (tests, fuzz targets) through the
  // same window as a file.  The bytes are copied.
  void OpenMemory(std::string_view bytes, size_t window = kWholePacketLimit);
  // Closes the file; the bytes already in the window stay readable.
  void Close();

  int64_t size() const { return size_; }
  // True when the whole packet is held in memory (it fits the window).
  // Reads (View, Read, FindZero) then change nothing in this object, so
  // several threads may read at once until the next Open.
  bool InMemory() const {
    return size_ > 0 && buffer_offset_ == 0 && static_cast<int64_t>(buffer_count_) == size_;
  }
  // The largest n that View can serve in one piece.
  size_t window() const { return window_; }

  // Makes the bytes [offset, offset + n) available in one piece:
  // *data points at them inside the window (valid until the next View),
  // *got is n, or less when the packet ends first (0 at or past its end).
  // n is capped at window().  A failed read is returned (the window is
  // then empty).
  Status View(int64_t offset, size_t n, const uint8_t** data, size_t* got);

  // Copies the bytes [offset, offset + n) to out, through as many windows
  // as it takes: *got is n, or less when the packet ends first.  A failed
  // read is returned.
  Status Read(int64_t offset, size_t n, uint8_t* out, size_t* got);

  // Offset of the first zero byte at or after from, or -1 when the packet
  // has none up to its end.
  Status FindZero(int64_t from, int64_t* at);

 private:
  Status Fill(int64_t offset);

  std::unique_ptr<File> file_;
  // Not zero-filled: only bytes [0, buffer_count_) are ever read.
  std::unique_ptr<uint8_t[]> buffer_;
  size_t buffer_size_ = 0;
  int64_t size_ = 0;
  size_t window_ = 0;
  int64_t buffer_offset_ = 0;  // file offset of buffer_[0]
  size_t buffer_count_ = 0;    // valid bytes in buffer_
};

}  // namespace js
