/*
 * Turns a written address mask into a form plus fixed numbers, tests addresses against it and
 * writes it back as text. ParseAddressMask cuts the text into up to four parts, counts the numbers
 * ahead of the first wildcard and derives the form from that count. Matches and Text then go by
 * the form, which tells them how many of the stored parts count. The caller's mask is assigned
 * only after every check has passed, so a failed parse leaves it as it was.
 */
#include "ftn/address_mask.h"

#include <array>
#include <optional>

#include "ftn/ftn_address.h"
#include "support/text.h"

namespace js {

namespace {

Status MaskError(std::string_view text, std::string_view why) {
  return Status::Error(kDosInvalidFunction,
                       "address mask \"" + std::string(text) + "\": " + std::string(why));
}

}  // namespace

bool AddressMask::Matches(const FtnAddress& c) const {
  const FtnAddress& a = address;
  switch (form) {
    case MaskForm::kEvery:
      return true;
    case MaskForm::kZone:
      return c.zone == a.zone;
    case MaskForm::kNet:
      return c.zone == a.zone && c.net == a.net;
    case MaskForm::kNodePoints:
      return c.zone == a.zone && c.net == a.net && c.node == a.node;
    case MaskForm::kExact:
      return c == a;
  }
  return false;
}

std::string AddressMask::Text() const {
  const FtnAddress& a = address;
  switch (form) {
    case MaskForm::kEvery:
      return "*";
    case MaskForm::kZone:
      return NumberText(a.zone) + ":*";
    case MaskForm::kNet:
      return NumberText(a.zone) + ":" + NumberText(a.net) + "/*";
    case MaskForm::kNodePoints:
      // NodeOf clears the point first, so FtnAddressText adds no ".point" of its own ahead of the
      // ".*".
      return FtnAddressText(NodeOf(a)) + ".*";
    case MaskForm::kExact:
      return FtnAddressText(a);
  }
  return "";
}

Status ParseAddressMask(std::string_view text, AddressMask* mask) {
  if (text.empty()) return MaskError(text, "empty");
  std::string_view body = text;
  const size_t at = body.find('@');
  if (at != std::string_view::npos) {
    // Only an empty domain is refused; its characters are not checked, unlike in ParseFtnAddress.
    if (at + 1 == body.size()) return MaskError(text, "empty domain after \"@\"");
    body = body.substr(0, at);
  }
  // The parts in order, each ended by its separator: zone ':' net '/'
  // node '.' point.  A part may be missing only after a wildcard (or
  // the point, which is then 0).
  constexpr std::array<char, 3> kSeparators = {':', '/', '.'};
  constexpr std::array<const char*, 4> kPartNames = {"zone", "net", "node", "point"};
  std::array<std::string_view, 4> parts;
  size_t count = 0;
  std::string_view rest = body;
  while (count < 4) {
    // The point takes the rest, so "1.2.3" fails as a point number.
    const size_t end = count < 3 ? rest.find(kSeparators[count]) : std::string_view::npos;
    parts[count++] = rest.substr(0, end);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }

  std::array<uint16_t, 4> values{};
  size_t fixed = 0;  // parts given as numbers, before the first wildcard
  bool wildcard = false;
  for (size_t i = 0; i < count; ++i) {
    if (parts[i] == "*") {
      wildcard = true;
      continue;
    }
    if (wildcard) {
      return MaskError(text, std::string("a ") + kPartNames[i] +
                                 " number after a wildcard (\"*\" covers every part after it)");
    }
    const std::optional<uint16_t> value = ParseFtnNumber(parts[i]);
    if (!value) {
      return MaskError(
          text, std::string("the ") + kPartNames[i] + " must be \"*\" or a number from 0 to 65535");
    }
    if (i == 0 && *value == 0) return MaskError(text, "zone 0 does not exist");
    values[i] = *value;
    ++fixed;
  }
  // With no wildcard, count equals the numbers given, so past this check a mask with fewer than
  // three numbers must hold a wildcard. A missing point keeps the 0 from values.
  if (!wildcard && count < 3) {
    return MaskError(text, count == 1 ? "no net and node (write 2:* for a whole zone)"
                                      : "no node (write 2:5020/* for a whole net)");
  }

  AddressMask result;
  result.address = {values[0], values[1], values[2], values[3]};
  switch (fixed) {
    case 0:
      result.form = MaskForm::kEvery;
      break;
    case 1:
      result.form = MaskForm::kZone;
      break;
    case 2:
      result.form = MaskForm::kNet;
      break;
    case 3:
      // Three numbers fit two masks: "2:5020/1234.*" has a wildcard and takes in the points,
      // "2:5020/1234" has none and means point 0.
      result.form = wildcard ? MaskForm::kNodePoints : MaskForm::kExact;
      break;
    default:
      result.form = MaskForm::kExact;
      break;
  }
  *mask = result;
  return Status::Ok();
}

}  // namespace js
