// What the run sequence hands the walk for every mail file it meets: the
// host, the run's settings and the collaborators that live for the whole
// walk.  Owned by the run sequence (driver/run.cpp); the walk and the
// classifier pass each part on to the bundle and packet code that needs
// it, by name.
#pragma once

#include "filter/inbound.h"
#include "platform/host.h"
#include "run/busy_flags.h"
#include "run/handover_journal.h"
#include "run/mail_files.h"
#include "run/pending_packets.h"
#include "run/read_ahead.h"
#include "run/run_record.h"
#include "run/run_settings.h"
#include "run/spam_store.h"
#include "swapexec/swap_exec.h"

namespace js {

struct MailParts {
  Host& host;
  const RunSettings& settings;
  RunRecord& record;
  SpamStore& spam;
  PendingPackets& pending;
  ReadAhead& read_ahead;
  InboundHandover& inbound;
  BusyFlags& busy_flags;
  MailFiles& mail_files;
  HandoverJournal& journal;
  SwapEngine* swap_engine;
};

}  // namespace js
