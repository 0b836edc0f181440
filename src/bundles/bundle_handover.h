// Inbound mode: hands the packets of an unpacked and filtered bundle over
// to the inbound directory and deletes the bundle, so that a crash, a
// power cut or kill -9 at any moment neither loses a message nor delivers
// a packet twice.
//
// In this order (run/handover_journal.h says why each step is needed):
// 1. the work directory's file system is synced: the unpacked packets
//    (which no archiver syncs) and the rewritten ones are on disk under
//    their names before any of them leaves the bundle's protection;
// 2. the journal notes every packet about to be moved, synced;
// 3. each packet is renamed into the inbound directory (filter/inbound.h);
// 4. the inbound directory's file system is synced: every rename is on
//    disk;
// 5. the bundle is deleted and its directory's file system synced;
// 6. the journal entry goes.
// A run stopped anywhere leaves the bundle with an entry that names the
// packets delivered; the next run unpacks the bundle again and removes
// those packets before the filter sees them (RemoveDeliveredPackets), so
// each packet is delivered once.
//
// A bundle that must stay (a sync fails, a packet cannot be moved, the
// bundle cannot be deleted) keeps its entry: the spam filed for the
// packets not delivered is withdrawn (they are still in the bundle and
// are filtered again), that of the delivered ones stays (their messages
// left the mail for good).  A "! " line says so (status 4).
#pragma once

#include <string>
#include <vector>

#include "filter/inbound.h"
#include "platform/host.h"
#include "run/handover_journal.h"
#include "run/run_record.h"
#include "run/run_settings.h"
#include "run/spam_store.h"

namespace js {

// What the spam archive filed for one packet of the bundle.
struct PacketFiling {
  std::string name;  // in the work directory
  FiledSpam filed;
};

// The filing added to the store's filed_in_file since `before` was taken.
FiledSpam FiledSince(const FiledSpam& before, const FiledSpam& now);

// After the unpack: deletes from the work directory the packets of this
// bundle (path, as GetFileInfo gave id) that an earlier run delivered.
// Returns how many there were.
int RemoveDeliveredPackets(Host& host, const RunSettings& settings, Output& output,
                           const HandoverJournal& journal, const std::string& path,
                           const FileInfo& id);

// Steps 1 to 6 above for the packets in the work directory.  False when
// inbound mode turned out unusable (switched off with its line): nothing
// was moved, and the caller goes on as in normal mode.
bool HandOverBundle(Host& host, const RunSettings& settings, InboundHandover& inbound,
                    RunRecord& record, SpamStore& spam, HandoverJournal& journal,
                    const std::string& path, const FileInfo& id,
                    const std::vector<PacketFiling>& filings);

}  // namespace js
