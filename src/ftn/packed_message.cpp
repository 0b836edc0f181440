#include "ftn/packed_message.h"

#include <algorithm>

namespace js {

std::string PackedMessage::DateFieldText() const {
  const auto end = std::find(header.date_time.begin(), header.date_time.end(), uint8_t{0});
  return std::string(header.date_time.begin(), end);
}

}  // namespace js
