/*
 * Takes back the filing of mail that stays as it was, and hooks that into the queue of pending
 * rewrites through its left handler, so both routes share Withdraw.
 */
#include "run/spam_store.h"

#include <algorithm>
#include <string>

namespace js {

void Withdraw(Host& host, RunRecord& record, SpamStore& spam, const FiledSpam& filed,
              std::string_view line) {
  for (const std::string& path : filed.paths) {
    (void)host.DeleteFile(path);
    std::erase(spam.filed_in_file.paths, path);
  }
  RunCounters& counters = record.counters;
  // Subtracted as unsigned, since signed overflow would be undefined.
  counters.spam_count = static_cast<int32_t>(static_cast<uint32_t>(counters.spam_count) -
                                             static_cast<uint32_t>(filed.removed));
  // Never goes below zero: with 2 counted here and 5 withdrawn, 2 are taken off and 0 remains.
  spam.filed_in_file.removed -= std::min(spam.filed_in_file.removed, filed.removed);
  record.MailLeft(line, /*report=*/true);
}

void ConnectPendingPackets(PendingPackets& pending, Host& host, RunRecord& record,
                           SpamStore& spam) {
  pending.SetFatalNote([&record](const std::string& line) { record.output.LogLine(false, line); });
  pending.SetLeftHandler([&host, &record, &spam](const std::string& packet_path, const Status& why,
                                                 const FiledSpam& filed) {
    Withdraw(host, record, spam, filed, LeftAsItIsLine(why, packet_path, filed.removed));
  });
}

}  // namespace js
