// The spam archive's state over a run: the index of what SPAMMED holds,
// the highest spam number taken, and what was filed for the mail file in
// hand (a bare packet, or all packets of a bundle), less what was
// withdrawn.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/host.h"
#include "run/pending_packets.h"
#include "run/run_record.h"
#include "run/spam_index.h"

namespace js {

struct SpamStore {
  int32_t highest_number = 0;
  SpamIndex index;  // what SPAMMED holds, loaded at start-up
  FiledSpam filed_in_file;
};

// For mail that stays as it was after its messages were filed (a packet
// or bundle that could not be rewritten or repacked): the spam copies
// filed for it are deleted (the messages are still in the mail, and the
// next run files them again), its removals no longer count, and the line
// goes to the log and the report (status 4).
void Withdraw(Host& host, RunRecord& record, SpamStore& spam, const FiledSpam& filed,
              std::string_view line);

// Connects the queue of rewrites to the run: a packet that stays as it was
// at the commit has its filing withdrawn with a "Packet left as it is"
// line, and the commit's fatal note goes to the log.  The host, record
// and store must outlive the queue's use.
void ConnectPendingPackets(PendingPackets& pending, Host& host, RunRecord& record, SpamStore& spam);

}  // namespace js
