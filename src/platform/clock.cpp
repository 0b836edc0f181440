// The clock wrapper's forwarding.
#include "platform/clock.h"

namespace js {

LocalTime ClockWrapper::Now() {
  return target_.Now();
}

int64_t ClockWrapper::WallClockNs() {
  return target_.WallClockNs();
}

}  // namespace js
