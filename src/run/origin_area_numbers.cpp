/*
 * Interns each pair as one joined key; a single lock covers the interner and the key buffer that
 * Number reuses between calls.
 */
#include "run/origin_area_numbers.h"

#include "rules/origin_area_key.h"

namespace js {

uint32_t OriginAreaNumbers::Number(std::string_view origin, std::string_view area) {
  std::lock_guard<std::mutex> lock(mutex_);
  SetOriginAreaKey(origin, area, &key_);
  return pairs_.Intern(key_);
}

void OriginAreaNumbers::AppendKey(uint32_t number, std::string* out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  out->append(pairs_.Get(number));
}

}  // namespace js
