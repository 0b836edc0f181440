#pragma once

#include <string>

#include "driver/run_context.h"

namespace js {

// Filters one FTN Type-2 packet: indexes it, tests every message against
// the kill rules, files matches in the spam archive and rewrites the
// packet without them; in inbound mode hands it to MoveToInbound.
// packet_name is used as given (relative names: the current directory);
// archive_type is 0 for a bare packet, archive_name empty then.
void FilterPacket(RunContext& ctx, const std::string& packet_name, int archive_type,
                  const std::string& archive_name);

}  // namespace js
