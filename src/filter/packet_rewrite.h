// Replaces a packet by a copy without the messages marked for removal.
#pragma once

#include "filter/packet_job.h"
#include "platform/host.h"
#include "run/pending_packets.h"
#include "run/run_record.h"
#include "run/run_settings.h"

namespace js {

// Logs "  " + 58 "-" (closing the packet's block of removal lines), then,
// when any message carries the removal mark, writes the packet header, the
// kept messages, a terminator and any bytes that stood after the old
// terminator to a temporary file named by pending
// ("JUNKSIFT.TMP", "JS000001.TMP" ...) and queues its rename over the
// packet there; the packet itself changes only when the queue is
// committed (never here: the filter commits a full queue once the
// packet's spam filing is all written).  The temporary file
// lies in the work directory, or beside the packet when that is on another
// file system.  The new packet gets the old one's owner, group and mode.
// The packet is never deleted first: a crash leaves either the old or the
// new packet.  A temporary that cannot be written (disk full, a directory
// we may not write) is removed and the failure returned: nothing is
// queued and the packet is untouched.
Status RewritePacket(Host& host, const RunSettings& settings, RunRecord& record,
                     PendingPackets& pending, PacketJob& job);

}  // namespace js
