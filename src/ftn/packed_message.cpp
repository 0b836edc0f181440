/*
 * Cuts the stored date field at its first zero byte; without one the view spans all 20 bytes.
 */
#include "ftn/packed_message.h"

#include <algorithm>

namespace js {

std::string_view PackedMessage::DateField() const {
  const auto end = std::find(header.date_time.begin(), header.date_time.end(), uint8_t{0});
  return std::string_view(reinterpret_cast<const char*>(header.date_time.data()),
                          static_cast<size_t>(end - header.date_time.begin()));
}

}  // namespace js
