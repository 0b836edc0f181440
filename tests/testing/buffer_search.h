// The plain search of a pattern in a buffer, upper-casing both sides
// through the program's table: the reference that tests, fuzz targets and
// the benchmark hold the KILLTEXT automaton against.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/upper_case.h"

namespace js::testing {

constexpr uint16_t kNotFound = 0xFFFF;

// The 0-based offset of the first match; kNotFound for an empty pattern, a
// pattern longer than the buffer, or no match.  Buffers are at most 65,535
// bytes (a match at an offset beyond that counts as none).
inline uint16_t SearchBufferNoCase(const uint8_t* buffer, size_t length, const uint8_t* pattern,
                                   size_t pattern_length) {
  if (pattern_length == 0 || pattern_length > length) return kNotFound;
  const UpperCaseTable& table = DefaultUpperCase();
  for (size_t at = 0; at + pattern_length <= length; ++at) {
    size_t j = 0;
    while (j < pattern_length && table.Map(buffer[at + j]) == table.Map(pattern[j])) ++j;
    if (j == pattern_length) return at < kNotFound ? static_cast<uint16_t>(at) : kNotFound;
  }
  return kNotFound;
}

}  // namespace js::testing
