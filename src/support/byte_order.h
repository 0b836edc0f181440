// Words read from bytes in a fixed order, whatever the machine's.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace js {

// The eight bytes at p as a little-endian word (byte k is bits 8k to
// 8k+7): one load where the machine is little-endian.
inline uint64_t LoadLe64(const uint8_t* p) {
  uint64_t w = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&w, p, sizeof w);
  } else {
    for (int i = 7; i >= 0; --i) w = (w << 8) | p[i];
  }
  return w;
}

// Writes w at p as a little-endian word (the inverse of LoadLe64).
inline void StoreLe64(uint8_t* p, uint64_t w) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &w, sizeof w);
  } else {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(w >> (8 * i));
  }
}

}  // namespace js
