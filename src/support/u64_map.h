// A map from 64-bit keys (text keys, digests) to 32-bit values in one flat
// table: no allocation per entry, 16 bytes per slot, kept at most three
// quarters full.  Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace js {

class U64Map {
 public:
  // The value of key, set to `value` when the key is new (.second true).
  std::pair<uint32_t*, bool> FindOrAdd(uint64_t key, uint32_t value);
  size_t size() const { return size_; }
  void Clear() {
    slots_.clear();
    size_ = 0;
  }

 private:
  struct Slot {
    uint64_t key;
    uint32_t value;
    bool used;
  };
  void Grow();
  static size_t Spread(uint64_t key) {
    key ^= key >> 33;
    key *= 0xFF51AFD7ED558CCDull;
    key ^= key >> 33;
    return static_cast<size_t>(key);
  }

  std::vector<Slot> slots_;  // size a power of two
  size_t size_ = 0;
};

inline std::pair<uint32_t*, bool> U64Map::FindOrAdd(uint64_t key, uint32_t value) {
  if (4 * (size_ + 1) > 3 * slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  for (size_t i = Spread(key) & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (!slot.used) {
      slot = {key, value, true};
      ++size_;
      return {&slot.value, true};
    }
    if (slot.key == key) return {&slot.value, false};
  }
}

inline void U64Map::Grow() {
  std::vector<Slot> old(slots_.empty() ? 64 : 2 * slots_.size(), Slot{0, 0, false});
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (!slot.used) continue;
    size_t i = Spread(slot.key) & mask;
    while (slots_[i].used) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

}  // namespace js
