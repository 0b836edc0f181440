/*
 * Reads and writes FTN addresses. ParseFtnAddress checks and cuts off the domain, splits the rest
 * at its separators from left to right, and leaves each number to ParseFtnNumber, so one bad part
 * refuses the whole text.
 */
#include "ftn/ftn_address.h"

#include "support/text.h"

namespace js {

namespace {

bool IsDomainChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

// Splits *rest at the first separator: *part receives what is before it.
// False when the separator does not occur.
bool TakeUntil(std::string_view* rest, char separator, std::string_view* part) {
  const size_t at = rest->find(separator);
  if (at == std::string_view::npos) return false;
  *part = rest->substr(0, at);
  rest->remove_prefix(at + 1);
  return true;
}

}  // namespace

std::optional<uint16_t> ParseFtnNumber(std::string_view text) {
  // Five digits give at most 99999, so value cannot overflow before the 16-bit check. Leading
  // zeros pass: "00002" is 2.
  if (text.empty() || text.size() > 5) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(value);
}

std::optional<FtnAddress> ParseFtnAddress(std::string_view text) {
  const size_t at = text.find('@');
  if (at != std::string_view::npos) {
    const std::string_view domain = text.substr(at + 1);
    if (domain.empty() || domain.size() > kFtnDomainMax) return std::nullopt;
    for (char c : domain) {
      if (!IsDomainChar(c)) return std::nullopt;
    }
    text = text.substr(0, at);
  }
  std::string_view zone, net, node, point;
  std::string_view rest = text;
  if (!TakeUntil(&rest, ':', &zone) || !TakeUntil(&rest, '/', &net)) return std::nullopt;
  if (!TakeUntil(&rest, '.', &node)) {
    node = rest;
    // Without a '.', the point is read as 0. A '.' with nothing after it leaves an empty point,
    // which ParseFtnNumber refuses, so "2:5020/1234." is no address.
    rest = "0";
  }
  point = rest;
  const auto z = ParseFtnNumber(zone), n = ParseFtnNumber(net), f = ParseFtnNumber(node),
             p = ParseFtnNumber(point);
  if (!z || !n || !f || !p || *z == 0) return std::nullopt;
  return FtnAddress{*z, *n, *f, *p};
}

std::string FtnAddressText(const FtnAddress& a) {
  std::string text = NumberText(a.zone) + ":" + NumberText(a.net) + "/" + NumberText(a.node);
  if (a.point != 0) text += "." + NumberText(a.point);
  return text;
}

}  // namespace js
