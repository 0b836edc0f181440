/*
 * Starts an archiver command as a child process, plainly or through the swap-exec engine, and
 * boils the outcome down to a start result, an exit status and a possible fatal stop. The overload
 * that takes a SwapEngine only wraps it in a runner; the other does the work and knows the engine
 * just through that runner. A fatal stop goes back before anything is logged.
 */
#include "bundles/run_archiver.h"

#include "bundles/archiver_command.h"
#include "support/number_text.h"
#include "swapexec/swap_exec.h"

namespace js {

namespace {

constexpr int kNormalAttribute = 7;
constexpr char kSwapFileName[] = "JUNKSIFT.SWP";
constexpr char kDefaultProcessor[] = "/bin/sh";

}  // namespace

// The runner keeps the bare pointer, so the engine must outlive it.
SwapRunner EngineSwapRunner(SwapEngine* engine) {
  return [engine](const std::string& command_line, ChildResult* child) -> SwapResult {
    if (engine == nullptr) return {kSwapUnavailable, {}};
    return engine->SwapExec(command_line, kSwapFileName, child);
  };
}

std::string CommandProcessor(Host& host) {
  std::string processor;
  if (host.GetEnv("COMSPEC", &processor) && !processor.empty()) return processor;
  return kDefaultProcessor;
}

ArchiverResult RunArchiver(Host& host, Output& output, SwapEngine* engine,
                           const std::string& command, int archive_type, bool unpacking) {
  return RunArchiver(host, output, command, archive_type, unpacking, EngineSwapRunner(engine));
}

ArchiverResult RunArchiver(Host& host, Output& output, const std::string& command, int archive_type,
                           bool unpacking, const SwapRunner& swap) {
  host.console().SetAttribute(kNormalAttribute);
  const std::string processor = CommandProcessor(host);
  // The engine's one-line form: program path, " /C ", the command.
  const std::string swap_line = processor + " /C " + command;

  ArchiverResult result;
  ChildResult child;
  auto swapped = [&] {
    SwapResult ran = swap(swap_line, &child);
    result.start_result = ran.code;
    result.stop = std::move(ran.stop);
  };
  if (SwapsAtOnce(archive_type, unpacking)) {
    swapped();
  } else {
    child = host.RunProcess(processor, {"-c", command});
    result.start_result = static_cast<int>(child.start_error);
    if (child.start_error == kDosNotEnoughMemory) {
      // Clears what the failed start left, so that only the engine's run can supply an exit
      // status.
      child = ChildResult{};
      swapped();
    }
  }
  if (!result.stop.ok()) return result;
  // The status of a command that never ran is 0, not a stale value.
  result.exit_status = result.start_result == 0 ? child.exit_status : 0;

  // At most one of the two lines is written, since a failed start forces the exit status to 0. A
  // plain start failing with 8 and no engine at hand ends as -5, and that is the number logged.
  if (result.start_result != 0)
    output.LogLine(false, "! Dos error " + NumberText(result.start_result));
  if (result.exit_status != 0)
    output.LogLine(false, "! Errorlevel " + NumberText(result.exit_status));
  return result;
}

}  // namespace js
