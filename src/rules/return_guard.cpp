/*
 * Decides whether a netmail may be returned to its sender, refusing where a return could start a
 * mail loop or exceed a node's limit. Check runs the tests in order and reports the first that
 * fails. It also changes state: a message that passes uses up one return in the counter, so it
 * should be called once per intended return.
 */
#include "rules/return_guard.h"

#include <algorithm>
#include <array>
#include <utility>

#include "ftn/ftn_address.h"
#include "rules/rules.h"
#include "support/text.h"

namespace js {

namespace {

// Robots beyond the protected senders: they answer mail automatically, so
// a return to them can only start a loop.
constexpr std::array<std::string_view, 6> kMoreRobots = {
    "ECHOMGR", "PING", "TRACE", "MAILER-DAEMON", "POSTMASTER", "SQAFIX",
};

std::string_view WithoutTrailingBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

bool ReturnCounter::Take(const FtnAddress& address) {
  // Addresses that NodeOf reduces to the same node share one count. With a limit of 2 the third
  // call returns false and leaves the count at 2; a limit of 0 refuses the first.
  int& count = counts_[AddressKey(NodeOf(address))];
  if (count >= limit_) return false;
  ++count;
  return true;
}

int ReturnCounter::Count(const FtnAddress& address) const {
  auto it = counts_.find(AddressKey(NodeOf(address)));
  return it == counts_.end() ? 0 : it->second;
}

std::string_view ReturnRefusalText(ReturnRefusal refusal) {
  switch (refusal) {
    case ReturnRefusal::kNone:
      return "";
    case ReturnRefusal::kRobotName:
      return "sender is a mail robot";
    case ReturnRefusal::kNoOrigin:
      return "origin address unknown";
    case ReturnRefusal::kOwnAddress:
      return "origin is an address of this system";
    case ReturnRefusal::kWasReturn:
      return "message is itself a returned netmail";
    case ReturnRefusal::kLimitReached:
      return "return limit reached for that node";
  }
  return "";
}

bool LooksLikeReturn(const PackedMessage& message) {
  if (UpCaseText(WithoutTrailingBlanks(message.subject)) == UpCaseText(kReturnSubject)) {
    return true;
  }
  const std::string_view text(message.text);
  for (size_t pos = 0; pos < text.size();) {
    // The tear line counts only at the start of a line and in its exact case, so a quoted copy
    // behind "> " does not match. CR LF merely yields an extra empty line.
    if (text.substr(pos).starts_with(kReturnTearLine)) return true;
    const size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return false;
}

ReturnGuard::ReturnGuard(std::vector<FtnAddress> own, int limit,
                         std::vector<std::string> robot_names)
    : own_(std::move(own)), counter_(limit) {
  for (std::string& name : robot_names) robot_names_.push_back(UpCaseText(name));
  // These names are stored unfolded, so the table must be written in upper case for IsRobot to
  // find them.
  for (std::string_view name : kMoreRobots) robot_names_.emplace_back(name);
}

bool ReturnGuard::IsRobot(std::string_view name) const {
  if (IsProtectedSender(name)) return true;
  const std::string upper = UpCaseText(name);
  return std::find(robot_names_.begin(), robot_names_.end(), upper) != robot_names_.end();
}

ReturnRefusal ReturnGuard::Check(const PackedMessage& message, const MessageAddress& origin) {
  if (IsRobot(message.from_name)) return ReturnRefusal::kRobotName;
  if (LooksLikeReturn(message)) return ReturnRefusal::kWasReturn;
  if (!origin.address) return ReturnRefusal::kNoOrigin;
  if (std::find(own_.begin(), own_.end(), *origin.address) != own_.end()) {
    return ReturnRefusal::kOwnAddress;
  }
  // Comes last because Take counts: a message refused for another reason must not use up the
  // node's allowance.
  if (!counter_.Take(*origin.address)) return ReturnRefusal::kLimitReached;
  return ReturnRefusal::kNone;
}

}  // namespace js
