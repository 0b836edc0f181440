// Building expected file bytes in tests: fixed-size text fields and
// little-endian words, as stored messages and packets lay them out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace js::testing {

// text padded with zero bytes (or cut) to size.
inline std::string Field(const std::string& text, size_t size) {
  std::string f = text;
  f.resize(size, '\0');
  return f;
}

inline std::string Word(uint16_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

}  // namespace js::testing
