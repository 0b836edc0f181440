#include "support/stored_name.h"

namespace js {
namespace {

// The key stream of the stored names: a linear congruential generator
// seeded with key, each byte mixed with add + index * step.
std::string ApplyNameCipher(std::string_view text, uint32_t key, uint16_t add, uint16_t step) {
  std::string out(text);
  uint32_t state = key;
  for (size_t i = 0; i < out.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    auto mix = static_cast<uint32_t>(add + i * step);
    auto k = static_cast<uint8_t>((state >> 24) ^ mix);
    out[i] = static_cast<char>(static_cast<uint8_t>(out[i]) ^ k);
  }
  return out;
}

}  // namespace

std::string DecodeStoredName(std::string_view stored, uint32_t key, uint16_t add, uint16_t step) {
  return ApplyNameCipher(stored, key, add, step);
}

}  // namespace js
