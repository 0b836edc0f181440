#pragma once

#include <string>

#include "driver/run_context.h"

namespace js {

// Moves a filtered packet into the inbound directory under its own name or
// the next free numbered name; may switch inbound mode off.
void MoveToInbound(RunContext& ctx, const std::string& packet_name);

}  // namespace js
