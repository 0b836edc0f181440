// The run's numbers for origin and area pairs (0, 1, 2 ... in the order
// they are first asked for), shared by the threads that key messages: the
// read-ahead's helper numbers most of them, so the run's own thread does
// not look each pair up by its names again.  Thread-safe.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "support/string_interner.h"

namespace js {

class OriginAreaNumbers {
 public:
  uint32_t Number(std::string_view origin, std::string_view area);
  // Appends origin '\0' area of a number Number gave.
  void AppendKey(uint32_t number, std::string* out) const;

 private:
  mutable std::mutex mutex_;
  StringInterner pairs_;  // origin '\0' area
  std::string key_;       // the pair being numbered
};

}  // namespace js
