#pragma once

#include <cstdint>

namespace js {

// What the walk saw; signed 32-bit as the statistics block shows them.
struct RunCounters {
  int32_t archive_count = 0;
  int32_t archive_bytes = 0;
  int32_t packet_count = 0;
  int32_t packet_bytes = 0;
  int32_t message_count = 0;
  int32_t spam_count = 0;
};

}  // namespace js
