// A 64-bit digest of a byte stream, for telling known byte strings apart
// quickly (the spam archive's index of filed messages).  Not a
// cryptographic hash: where a false match matters, the caller compares
// the bytes themselves.  Pure; the result depends only on the bytes, not
// on how they were split into Add calls.
#pragma once

#include <cstddef>
#include <cstdint>

namespace js {

class Digest64 {
 public:
  explicit Digest64(uint64_t seed = 0);
  void Add(const uint8_t* data, size_t n);
  // The digest of everything added (and the seed); Add may go on after.
  uint64_t Value() const;

 private:
  void Mix(uint64_t word);

  uint64_t state_;
  uint64_t length_ = 0;
  uint8_t tail_[8] = {};  // bytes not yet mixed (length_ % 8 of them)
};

}  // namespace js
