// FTN addresses as written in mail: "zone:net/node", an optional ".point"
// and an optional "@domain" (accepted and ignored).  Pure: no file or
// console access.
//
// Texts found in mail are hostile: the parser takes only plain decimal
// numbers of one to five digits that fit 16 bits (no sign, no blanks), a
// zone of 1 or more, and a domain of 1 to 64 characters from letters,
// digits, '.', '-' and '_'.  Anything else is no address: a damaged or
// forged text never turns into an address by accident.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/config.h"

namespace js {

constexpr size_t kFtnDomainMax = 64;

// The address the whole of text spells, or nothing.
std::optional<FtnAddress> ParseFtnAddress(std::string_view text);

// One plain decimal FTN number (1 to 5 digits, at most 65535), or nothing.
std::optional<uint16_t> ParseFtnNumber(std::string_view text);

// "zone:net/node", with ".point" when the point is not 0.
std::string FtnAddressText(const FtnAddress& address);

// The address as one 64-bit key (for hash tables), and the node it
// belongs to (point 0).
inline uint64_t AddressKey(const FtnAddress& a) {
  return (uint64_t{a.zone} << 48) | (uint64_t{a.net} << 32) | (uint64_t{a.node} << 16) | a.point;
}
inline FtnAddress NodeOf(FtnAddress a) {
  a.point = 0;
  return a;
}

}  // namespace js
