// Runs an archiver command through the command processor and reports a
// failure in the log.
//
// The command processor is $COMSPEC when set (and not empty), else /bin/sh;
// a command runs as `processor -c command`.  Packing DWC, ARJ, SQZ, RAR,
// UC2 and JAR and unpacking JAR go through the swap-exec engine at once;
// every other archiver starts plainly, and only a plain start that fails
// for lack of memory (DOS error 8) is tried once more through the engine.
// Lines written (report flag off): "! Dos error N" when the start result
// is not 0, then "! Errorlevel N" when the exit status word is not 0.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/host.h"
#include "run/output.h"
#include "swapexec/swap_exec.h"

namespace js {

struct ArchiverResult {
  int start_result = 0;      // 0, a DOS error code, 1 or kSwapUnavailable (-5)
  uint16_t exit_status = 0;  // status word of the child; 0 when none ran
  // The swap engine's fatal stop: set, no line was written here and the
  // caller passes it up at once.
  FatalStop stop;
  // The archiver ran and said it succeeded.
  bool ok() const { return stop.ok() && start_result == 0 && exit_status == 0; }
};

// The way into the swap-exec engine: command line "processor /C command",
// returns SwapExec's result and fills *child when the command ran.
using SwapRunner = std::function<SwapResult(const std::string& command_line, ChildResult* child)>;

// The runner over engine with the swap file "JUNKSIFT.SWP" (made
// in the current directory); without an engine every call gives
// kSwapUnavailable.
SwapRunner EngineSwapRunner(SwapEngine* engine);

// The command processor that runs archiver commands.
std::string CommandProcessor(Host& host);

// command: the full command line (configured text and quoted arguments).
// unpacking: the direction, which with archive_type selects the swap policy.
ArchiverResult RunArchiver(Host& host, Output& output, SwapEngine* engine,
                           const std::string& command, int archive_type, bool unpacking);
ArchiverResult RunArchiver(Host& host, Output& output, const std::string& command, int archive_type,
                           bool unpacking, const SwapRunner& swap);

}  // namespace js
