/*
 * Ties the queue of rewritten packets to the run's output and counters: a packet the queue could
 * not replace comes back through the handler set in the constructor, and its filing is undone.
 */
#include "run/run_context.h"

#include <algorithm>

#include "support/number_text.h"

namespace js {

std::string LeftAsItIsLine(const Status& why, const std::string& packet_path, int32_t staying) {
  std::string line = "! Packet left as it is";
  if (staying > 0) line += ", " + NumberText(staying) + " messages stay in it";
  return line + " (" + ReasonText(why) + "): " + packet_path;
}

RunContext::RunContext(Host& h) : host(h), output(h), pending_packets(&phases) {
  pending_packets.SetFatalNote([this](const std::string& line) { output.LogLine(false, line); });
  pending_packets.SetLeftHandler(
      [this](const std::string& packet_path, const Status& why, const FiledSpam& filed) {
        // The original was not replaced, so the messages counted as removed are still in it.
        Withdraw(filed, LeftAsItIsLine(why, packet_path, filed.removed));
      });
}

void RunContext::Withdraw(const FiledSpam& filed, std::string_view line) {
  for (const std::string& path : filed.paths) {
    (void)host.DeleteFile(path);
    std::erase(filed_in_file.paths, path);
  }
  // Unsigned, because signed overflow would be undefined; this wraps instead.
  counters.spam_count = static_cast<int32_t>(static_cast<uint32_t>(counters.spam_count) -
                                             static_cast<uint32_t>(filed.removed));
  // Stops at zero: with 2 counted here and 3 withdrawn, 2 come off.
  filed_in_file.removed -= std::min(filed_in_file.removed, filed.removed);
  MailLeft(line, /*report=*/true);
}

void RunContext::FatalFileStop(const Status& status, std::string_view where,
                               std::string_view file) {
  // Logged first, since RuntimeError does not return.
  output.LogLine(false, "! Cannot write " + std::string(file) + ": " + ReasonText(status));
  RuntimeError(host, status.number(), where);
}

}  // namespace js
