// Gives each distinct byte string a dense number (0, 1, 2 ...) and keeps
// the strings in one buffer: no allocation per string, a lookup costs one
// hash and one comparison.  For the many short keys a run counts (origin
// and area pairs) where a map of std::string would allocate for each.
//
// Memory: the strings' bytes, plus 4 bytes per string and 4 bytes per
// slot of the table (kept at most half full); up to 4 GB of strings.
// Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace js {

class StringInterner {
 public:
  // The number of key, given the next free one when it is new (*added
  // true).
  uint32_t Intern(std::string_view key, bool* added = nullptr);
  // The number of key, or kNone.
  static constexpr uint32_t kNone = UINT32_MAX;
  uint32_t Find(std::string_view key) const;

  std::string_view Get(uint32_t id) const {
    return std::string_view(bytes_).substr(starts_[id], starts_[id + 1] - starts_[id]);
  }
  size_t size() const { return starts_.size() - 1; }
  // About the memory the strings take (bytes, numbers and table), in bytes.
  size_t bytes() const { return bytes_.size() + 3 * sizeof(uint32_t) * size(); }
  // Forgets every string; the memory is kept for the next ones.
  void Clear();

 private:
  static uint64_t Hash(std::string_view key);
  void Grow();

  std::string bytes_;
  std::vector<uint32_t> starts_{0};  // string i is bytes_[starts_[i], starts_[i + 1])
  std::vector<uint32_t> slots_;      // id + 1, 0 for a free slot; size a power of two
};

}  // namespace js
