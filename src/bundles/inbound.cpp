/*
 * Gives MoveToInbound an empty body, so a call changes nothing.
 */
#include "bundles/inbound.h"

namespace js {

void MoveToInbound(RunContext&, const std::string&) {}

}  // namespace js
