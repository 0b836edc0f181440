#include "support/digest.h"

#include <cstring>

#include "support/byte_order.h"

namespace js {

namespace {

constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

// A 64-bit finaliser (from splitmix64): every input bit reaches every
// output bit.
uint64_t Finalise(uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x;
}

// The state after one more word.
uint64_t Mixed(uint64_t state, uint64_t word) {
  state ^= Finalise(word + kMultiplier);
  return (state << 27 | state >> 37) * kMultiplier + 0x52DCE729ull;
}

}  // namespace

Digest64::Digest64(uint64_t seed) : state_(Finalise(seed ^ kMultiplier)) {}

void Digest64::Mix(uint64_t word) {
  state_ = Mixed(state_, word);
}

void Digest64::Add(const uint8_t* data, size_t n) {
  size_t held = static_cast<size_t>(length_ % 8);
  length_ += n;
  if (held > 0) {
    const size_t take = n < 8 - held ? n : 8 - held;
    std::memcpy(tail_ + held, data, take);
    data += take;
    n -= take;
    if (held + take < 8) return;
    Mix(LoadLe64(tail_));
  }
  // The state in a local: the input bytes could otherwise alias it, and
  // every word would store it back.
  uint64_t state = state_;
  for (; n >= 8; data += 8, n -= 8) state = Mixed(state, LoadLe64(data));
  state_ = state;
  std::memcpy(tail_, data, n);
}

uint64_t Digest64::Value() const {
  const size_t held = static_cast<size_t>(length_ % 8);
  uint8_t last[8] = {};
  std::memcpy(last, tail_, held);
  return Finalise(state_ ^ Finalise(LoadLe64(last) ^ (length_ * kMultiplier)));
}

}  // namespace js
