// A fixed-size block of memory taken once for the whole run (the kill
// text block, the packet buffer, the message buffer).  It is mapped
// directly from the system so that the swap-exec engine can give its pages
// back while a child runs (Release) and take them again (Reacquire).
//
// The block's address never changes between Allocate() and Free(): while
// released, the range stays reserved but inaccessible (any touch faults),
// so a pointer kept across a swap is valid again after Reacquire().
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

  // Maps size bytes (size > 0), zero-filled, readable and writable.  False
  // when the memory cannot be had; the block is then empty.  A block that
  // was allocated before is freed first.
  bool Allocate(size_t size);
  // Unmaps the block; it is empty afterwards.  Harmless on an empty block.
  void Free();

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }  // bytes asked for, not rounded
  bool allocated() const { return data_ != nullptr; }
  bool released() const { return released_; }

  // Gives the pages back to the system; the contents are lost until the
  // caller copies them in again after Reacquire().  The address stays
  // reserved and the range is inaccessible until Reacquire().  False when
  // the pages could not be given back (the block is then unchanged and
  // still usable).  Harmless on an empty or already released block.
  bool Release();
  // Makes the pages usable again, zero-filled.  False when that failed
  // (the block stays released).  True at once for a block not released.
  bool Reacquire();

 private:
  size_t MappedSize() const;

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool released_ = false;
};

}  // namespace js
