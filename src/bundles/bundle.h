#pragma once

#include <string>

#include "driver/run_context.h"

namespace js {

// Unpacks an ARCmail bundle into the work directory, filters its packets
// and repacks it (or, in inbound mode, hands the packets over and deletes
// it).  Anything that is not an ARCmail bundle is dropped without a line.
void ProcessBundle(RunContext& ctx, const std::string& path);

// Deletes every "*.PKT" (any case) in the current directory.
void ClearWorkPackets(RunContext& ctx);

}  // namespace js
