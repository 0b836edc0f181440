// Whether a removed netmail may be answered to its sender.  A return goes
// to a real system that never asked for it, so every doubt refuses it:
//   - the sender's name is a mail robot's (the protected senders of
//     IsProtectedSender, a few more robots every network has, and the
//     names the caller adds, such as this system's own sender name);
//   - the origin cannot be made out (see ftn/message_addresses.h);
//   - the origin is one of this system's own addresses (every ADDRESS and
//     AKA), points included exactly;
//   - the message is itself a return: its subject is the one every return
//     carries, or a line of its text begins with the returns' tear line;
//   - the origin's node had its limit of returns in this run already
//     (points share their node's count: forged point numbers must not
//     multiply the returns a node receives).
// Pure: no file or console access.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/config.h"
#include "ftn/message_addresses.h"
#include "ftn/packed_message.h"

namespace js {

// The subject and tear line every returned netmail carries.
constexpr std::string_view kReturnSubject = "Returning unwanted netmail";
constexpr std::string_view kReturnTearLine = "--- Junksift";

// The return limit (kDefaultReturnLimit) is a setting: config/config.h.

// Counts the returns made to each node in one run.
class ReturnCounter {
 public:
  explicit ReturnCounter(int limit = kDefaultReturnLimit) : limit_(limit) {}
  // True, and counts it, when address's node has had fewer than the limit.
  bool Take(const FtnAddress& address);
  int Count(const FtnAddress& address) const;
  int limit() const { return limit_; }

 private:
  int limit_;
  std::unordered_map<uint64_t, int> counts_;
};

enum class ReturnRefusal {
  kNone,  // may be returned (and was counted)
  kRobotName,
  kNoOrigin,
  kOwnAddress,
  kWasReturn,
  kLimitReached,
};

// "sender is a mail robot", ... for a log line; empty for kNone.
std::string_view ReturnRefusalText(ReturnRefusal refusal);

// True when the message looks like a returned netmail (see above).
bool LooksLikeReturn(const PackedMessage& message);

class ReturnGuard {
 public:
  // own: every address of this system; robot_names: names beyond the
  // built-in robots (compared whole, in any case).
  ReturnGuard(std::vector<FtnAddress> own, int limit, std::vector<std::string> robot_names = {});

  // Decides for one removed netmail; a kNone answer takes one of its
  // origin's returns.
  ReturnRefusal Check(const PackedMessage& message, const MessageAddress& origin);

  const ReturnCounter& counter() const { return counter_; }

 private:
  bool IsRobot(std::string_view name) const;

  std::vector<FtnAddress> own_;
  std::vector<std::string> robot_names_;  // upper case
  ReturnCounter counter_;
};

}  // namespace js
