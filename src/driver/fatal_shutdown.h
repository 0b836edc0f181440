// The shutdown of a run that met a fatal stop, written once.  The run
// sequence (driver/run.cpp) names each part here as it comes alive; the
// parts not yet alive at the stop are skipped, and each step is harmless
// when its part has nothing to do.  In this order:
//
//   0. the stop's line ("Runtime error N at WHERE.", "Out of memory ...")
//      goes to standard error;
//   1. the read-ahead is ended (its helper touches nothing after);
//   2. the queued packet rewrites are committed, their lines logged, and
//      the packet in hand is left as it was (run/pending_packets.h);
//   3. the log and the report are written out (not closed: no "Closed"
//      banner, no summary);
//   4. our busy flags are released;
//   5. JUNKSIFT.RUN is removed - only now, so a stop that dies in any step
//      before (a kill during that commit) leaves the marker, and the next
//      run clears up after it;
//   6. the swap engine's store is released.
// A dry run's scratch directory goes after this, when the run sequence
// returns to RunJunksift.
#pragma once

#include <string>

#include "platform/host.h"
#include "run/busy_flags.h"
#include "run/output.h"
#include "run/pending_packets.h"
#include "run/read_ahead.h"
#include "swapexec/swap_exec.h"

namespace js {

struct FatalShutdown {
  FatalShutdown(Host& h, ReadAhead& ahead, PendingPackets& queue, Output& out, BusyFlags& flags)
      : host(h), read_ahead(ahead), pending(queue), output(out), busy_flags(flags) {}

  Host& host;
  ReadAhead& read_ahead;
  PendingPackets& pending;
  Output& output;
  BusyFlags& busy_flags;
  std::string marker_home;  // set once a real run made JUNKSIFT.RUN there
  SwapEngine* swap_engine = nullptr;

  // Runs the steps above for stop (not ok()); returns its exit status.
  int After(const FatalStop& stop);
};

}  // namespace js
