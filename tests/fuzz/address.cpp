// Address texts, masks and message origins on hostile bytes.
//
// Input: byte 0 gives the packet zones (low nibble origin, high nibble
// destination; 0 means none), the rest is the text.
//
// Checked: ParseFtnAddress agrees with a plain regular-expression model
// and its text reads back to the same address; a mask that parses writes
// a shortest form that parses to the same mask, and the rule index built
// from it finds exactly the addresses the mask matches; origin and
// destination of the text as echomail and netmail never invent zone 0 and
// always say how they were found or why not; the short quote of the text
// starts no kludge, holds no zero byte and quotes at most ten lines.
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "ftn/address_mask.h"
#include "ftn/ftn_address.h"
#include "ftn/header_quote.h"
#include "ftn/message_addresses.h"
#include "fuzz/fuzz_check.h"
#include "rules/address_rule_index.h"
#include "rules/allow_rules.h"

namespace js {
namespace {

// Long inputs only test the regular expression engine's recursion.
constexpr size_t kModelMax = 160;

std::optional<FtnAddress> ModelAddress(const std::string& text) {
  static const std::regex form(
      "([0-9]{1,5}):([0-9]{1,5})/([0-9]{1,5})(?:\\.([0-9]{1,5}))?(?:@[A-Za-z0-9._-]{1,64})?");
  std::smatch m;
  if (!std::regex_match(text, m, form)) return std::nullopt;
  unsigned long parts[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    if (m[i + 1].matched) parts[i] = std::stoul(m[i + 1].str());
    if (parts[i] > 65535) return std::nullopt;
  }
  if (parts[0] == 0) return std::nullopt;
  return FtnAddress{static_cast<uint16_t>(parts[0]), static_cast<uint16_t>(parts[1]),
                    static_cast<uint16_t>(parts[2]), static_cast<uint16_t>(parts[3])};
}

// Addresses near the mask's own, to probe Matches against the index.
void CheckMask(const AddressMask& mask, const FtnAddress& probe) {
  AddressMask again;
  FUZZ_CHECK(ParseAddressMask(mask.Text(), &again).ok(), "a mask's text parses");
  FUZZ_CHECK(again.form == mask.form && again.address == mask.address, "a mask's text reads back");
  AddressRuleIndex index;
  index.Add(kScopeBoth, mask, RuleRef{1, mask.Text()});
  const FtnAddress& a = mask.address;
  const FtnAddress probes[] = {a,
                               probe,
                               {a.zone, a.net, a.node, static_cast<uint16_t>(a.point + 1)},
                               {a.zone, a.net, static_cast<uint16_t>(a.node + 1), a.point},
                               {a.zone, static_cast<uint16_t>(a.net + 1), a.node, a.point},
                               {static_cast<uint16_t>(a.zone + 1), a.net, a.node, a.point}};
  for (const FtnAddress& p : probes) {
    const bool model = mask.Matches(p);
    FUZZ_CHECK((index.Find(p, true) != nullptr) == model, "index agrees with the mask");
    FUZZ_CHECK((index.Find(p, false) != nullptr) == model, "index agrees with the mask");
  }
}

void CheckFound(const MessageAddress& found) {
  FUZZ_CHECK(!found.how.empty(), "an address says how it was found or why not");
  if (found.address) FUZZ_CHECK(found.address->zone != 0, "no zone 0 address");
}

}  // namespace
}  // namespace js

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace js;
  if (size < 1) return 0;
  const PacketZones zones{static_cast<uint16_t>(data[0] & 0x0F),
                          static_cast<uint16_t>(data[0] >> 4)};
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::optional<FtnAddress> address = ParseFtnAddress(text);
  if (text.size() <= kModelMax) {
    FUZZ_CHECK(address == ModelAddress(text), "parser agrees with the model");
  }
  if (address) {
    FUZZ_CHECK(ParseFtnAddress(FtnAddressText(*address)) == address, "address text reads back");
  }

  AddressMask mask;
  if (ParseAddressMask(text, &mask).ok()) {
    CheckMask(mask, address.value_or(FtnAddress{2, 5020, 1234, 5}));
    if (address) FUZZ_CHECK(mask.Matches(*address), "an address is a mask of itself");
  }

  PackedMessage message;
  message.header.orig_net = 5020;
  message.header.orig_node = 1;
  message.subject = text.substr(0, 71);
  message.text = text;
  message.text += '\0';
  for (bool netmail : {true, false}) {
    CheckFound(OriginOf(message, netmail, zones));
    CheckFound(DestinationOf(message, netmail, zones));
  }

  const std::string quote = HeaderOnlyQuote(message);
  FUZZ_CHECK(quote.find('\x01') == std::string::npos, "a quote starts no kludge");
  FUZZ_CHECK(quote.find('\0') == std::string::npos, "a quote holds no zero byte");
  size_t lines = 0;
  for (char c : quote) lines += c == '\r';
  FUZZ_CHECK(lines <= 5 + kQuotedTextLines + 1, "a quote quotes at most ten lines");

  AllowRules allow;
  if (allow.AddKeepArea(text.substr(0, 80), RuleRef{1, "KEEPAREA"}).ok()) {
    (void)allow.Find({.is_netmail = false, .area = text});
  }
  return 0;
}
