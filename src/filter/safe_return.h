// Answering a removed netmail only where that is safe: never to a mail
// robot, to an address of this system, to an origin that cannot be made
// out, or to a message that is itself a return, and at most RETURNLIMIT
// times per node in one run (see rules/return_guard.h).  A refused return
// is logged as "  Action       : Netmail not returned, REASON".
#pragma once

#include "filter/packet_job.h"
#include "ftn/packed_message.h"
#include "platform/host.h"
#include "run/run_record.h"
#include "run/run_settings.h"

namespace js {

// For a netmail removed from the packet of job, with NETRETURN on:
// returns it (ReturnNetmail) or logs why not.  The guard and its counts
// live in record for the whole run.  ReturnNetmail's fatal stop is passed
// up.
FatalStop ReturnIfSafe(Host& host, const RunSettings& settings, RunRecord& record,
                       const PacketJob& job, const PackedMessage& message);

}  // namespace js
