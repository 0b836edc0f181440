#pragma once

#include <string>
#include <vector>

#include "filter/inbound.h"
#include "platform/host.h"
#include "run/pending_packets.h"
#include "run/read_ahead.h"
#include "run/run_record.h"
#include "run/run_settings.h"
#include "run/spam_store.h"

namespace js {

// What FilterPacket did with a packet.
enum class PacketOutcome {
  kFiltered,    // every message tested; a rewrite (if any) is queued
  kTooMany,     // skipped: more messages than the index holds
  kNoMessages,  // skipped: no message in the packet
  kDamaged,     // the structure breaks off: the messages before the break
                // are filtered like kFiltered, the bytes from it on kept
  kUnreadable,  // left as it is: it could not be opened for change, read,
                // or rewritten (what was filed of it is withdrawn)
  kStopped,     // a fatal stop (stop): the packet is left in hand, as it was
};

struct PacketResult {
  PacketResult(PacketOutcome how = PacketOutcome::kFiltered, bool removed_any = false)
      : outcome(how), removed(removed_any) {}

  PacketOutcome outcome = PacketOutcome::kFiltered;
  bool removed = false;  // messages leave the packet: its rewrite is queued
  FatalStop stop;        // set with kStopped: for the caller to pass up
};

// Filters one FTN Type-2 packet: indexes it, tests every message against
// the kill rules, files matches in the spam archive and queues the packet's
// rewrite without them in pending.  A skipped packet is left as
// it is, with one line saying why; a damaged one is filtered up to where
// its structure breaks off, with one "! " line saying so (status 4).  A
// packet that cannot be opened for change, read or rewritten is left as it
// is with one "! " line naming it and the reason (status 4), and the walk
// goes on.  The spam archive's own files, the report, a returned netmail and
// the start of a full queue's commit are fatal stops (kStopped): the filter
// returns at once, the packet still the pending packets' packet in hand,
// touched no further, for the run's shutdown (run/pending_packets.h).
// The caller decides what happens to the packet next (the inbound
// hand-over, a repack).  packet_name is used as given (relative names: the
// current directory); archive_type is 0 for a bare packet, archive_name
// empty then.
// The tests are the settings' rules; matches already found by read_ahead
// are taken when the packet's bytes are the same.
PacketResult FilterPacket(Host& host, const RunSettings& settings, const InboundHandover& inbound,
                          RunRecord& record, SpamStore& spam, PendingPackets& pending,
                          ReadAhead& read_ahead, const std::string& packet_name, int archive_type,
                          const std::string& archive_name);

// Names the packets the FilterPacket calls to come will be given, in that
// order (names as they will be given): they are read, indexed and tested
// on a helper thread meanwhile (run/read_ahead.h).  Nothing is read ahead
// over a host whose reads must stay on this thread.  store: the run's, whose
// keying the helper shares (none: the flood rules' keys are made here).
void ReadPacketsAhead(Host& host, const RunSettings& settings, const RunStore* store,
                      ReadAhead& read_ahead, const std::vector<std::string>& packet_names);

}  // namespace js
