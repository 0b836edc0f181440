/*
 * Shuts a stopped run down in a fixed order, passing over the marker and swap engine when unset,
 * and returns the stop's status.
 */
#include "driver/fatal_shutdown.h"

#include "run/run_recovery.h"

namespace js {

int FatalShutdown::After(const FatalStop& stop) {
  if (!stop.line().empty()) host.console().WriteError(stop.line());
  read_ahead.End();
  pending.CommitAtStop(host);
  output.Flush();
  busy_flags.ReleaseAll(host);
  if (!marker_home.empty()) EndRunMarker(host, marker_home);
  if (swap_engine != nullptr) swap_engine->ReleaseSwap();
  return stop.exit_status();
}

}  // namespace js
