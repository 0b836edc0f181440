/*
 * Returns at once; the packet and the run context stay untouched.
 */
#include "packets/filter_packet.h"

namespace js {

void FilterPacket(RunContext&, const std::string&, int, const std::string&) {}

}  // namespace js
