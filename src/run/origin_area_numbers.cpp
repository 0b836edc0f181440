#include "run/origin_area_numbers.h"

namespace js {

uint32_t OriginAreaNumbers::Number(std::string_view origin, std::string_view area) {
  std::lock_guard<std::mutex> lock(mutex_);
  key_.assign(origin).append(1, '\0').append(area);
  return pairs_.Intern(key_);
}

void OriginAreaNumbers::AppendKey(uint32_t number, std::string* out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  out->append(pairs_.Get(number));
}

}  // namespace js
