#include "filter/safe_return.h"

#include <memory>
#include <string>
#include <vector>

#include "filter/netmail_return.h"
#include "ftn/message_addresses.h"
#include "rules/return_guard.h"

namespace js {

namespace {

// The guard of this run: every address of this system (the main one too
// when no ADDRESS line was read), RETURNLIMIT, and our own sender name
// among the robots, so that two systems running this program never answer
// each other's returns.
ReturnGuard& GuardOf(const Configuration& config, RunRecord& record) {
  if (!record.return_guard) {
    std::vector<FtnAddress> own = config.own_addresses;
    own.push_back(config.own_address);
    record.return_guard =
        std::make_unique<ReturnGuard>(std::move(own), static_cast<int>(config.return_limit),
                                      std::vector<std::string>{config.from_name});
  }
  return *record.return_guard;
}

}  // namespace

FatalStop ReturnIfSafe(Host& host, const RunSettings& settings, RunRecord& record,
                       const PacketJob& job, const PackedMessage& message) {
  const MessageAddress origin = OriginOf(message, true, ZonesOf(job.header));
  const ReturnRefusal refusal = GuardOf(settings.config, record).Check(message, origin);
  if (refusal != ReturnRefusal::kNone) {
    record.output.LogLine(
        false, "  Action       : Netmail not returned, " + std::string(ReturnRefusalText(refusal)));
    return {};
  }
  return ReturnNetmail(host, settings, record, message);
}

}  // namespace js
