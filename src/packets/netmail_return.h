#pragma once

#include "driver/run_context.h"
#include "packets/packed_message.h"

namespace js {

// Answers a removed netmail to its sender with a stored message in the
// netmail directory (the work directory when none is configured).
void ReturnNetmail(RunContext& ctx, const PackedMessage& message);

}  // namespace js
