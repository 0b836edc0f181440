/*
 * Finds strings by linear probing in a table of ids, whose text lies end to end in bytes_. A view
 * from Get is good only until the next Intern or Clear, since both change that buffer.
 */
#include "support/string_interner.h"

#include <algorithm>
#include <functional>

namespace js {

uint64_t StringInterner::Hash(std::string_view key) {
  return std::hash<std::string_view>()(key);
}

uint32_t StringInterner::Find(std::string_view key) const {
  if (slots_.empty()) return kNone;
  const size_t mask = slots_.size() - 1;
  // Ends because Intern keeps at least half the slots free.
  for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
    const uint32_t slot = slots_[i];
    if (slot == 0) return kNone;
    if (Get(slot - 1) == key) return slot - 1;
  }
}

uint32_t StringInterner::Intern(std::string_view key, bool* added) {
  // Must precede the probe, as growing moves the slots. With 64 slots, the 33rd string doubles the
  // table (66 > 64).
  if (2 * (size() + 1) > slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  size_t i = Hash(key) & mask;
  for (;; i = (i + 1) & mask) {
    const uint32_t slot = slots_[i];
    if (slot == 0) break;
    if (Get(slot - 1) == key) {
      if (added) *added = false;
      return slot - 1;
    }
  }
  const auto id = static_cast<uint32_t>(size());
  bytes_.append(key);
  starts_.push_back(static_cast<uint32_t>(bytes_.size()));
  slots_[i] = id + 1;
  if (added) *added = true;
  return id;
}

void StringInterner::Grow() {
  std::vector<uint32_t> slots(slots_.empty() ? 64 : 2 * slots_.size(), 0);
  const size_t mask = slots.size() - 1;
  for (uint32_t id = 0; id < size(); ++id) {
    size_t i = Hash(Get(id)) & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = id + 1;
  }
  slots_.swap(slots);
}

void StringInterner::Clear() {
  // The memory stays for the next strings: fresh pages cost a fault each.
  bytes_.clear();
  // The leading 0 stays: it starts string 0, and size() subtracts it.
  starts_.resize(1);
  std::fill(slots_.begin(), slots_.end(), 0);
}

}  // namespace js
