// A fixed-size block of memory taken once for the whole run (the kill
// text block, the packet buffer, the message buffer).  It is mapped
// directly from the system so that the swap-exec engine can give its pages
// back while a child runs (Release) and take them again (Reacquire).
#pragma once

#include <cstddef>
#include <cstdint>

namespace js {

class LargeBlock {
 public:
  LargeBlock() = default;
  ~LargeBlock();
  LargeBlock(const LargeBlock&) = delete;
  LargeBlock& operator=(const LargeBlock&) = delete;

  // Maps size bytes, zero-filled.  False when the memory cannot be had.
  bool Allocate(size_t size);
  void Free();

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool allocated() const { return data_ != nullptr; }

  // Gives the pages back to the system; the contents are lost until the
  // caller copies them in again after Reacquire().  The address stays.
  void Release();
  // Makes the pages usable again (zero-filled).
  bool Reacquire();

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace js
