// Address masks in the usual FTN form, "*" standing for any value of a
// part and of every part after it:
//   "*"               every address
//   "2:*"             zone 2 (its nets, nodes and points)
//   "2:5020/*"        net 2:5020 (its nodes and their points)
//   "2:5020/1234"     the node itself (point 0) only
//   "2:5020/1234.*"   the node and its points
//   "2:5020/1234.5"   that point only
// Redundant wildcards after a wildcard are accepted ("2:*/*.*" is "2:*");
// a number after a wildcard is not.  An "@domain" is accepted and
// ignored.  Pure: no file or console access.
#pragma once

#include <string>
#include <string_view>

#include "config/config.h"
#include "platform/status.h"

namespace js {

// How much of the address a mask fixes; the grouping an index keys on.
enum class MaskForm { kEvery, kZone, kNet, kNodePoints, kExact };

struct AddressMask {
  MaskForm form = MaskForm::kEvery;
  // The fixed parts; the parts the form leaves open are 0.
  FtnAddress address;

  bool Matches(const FtnAddress& candidate) const;
  // The mask in its shortest written form ("2:*", "2:5020/1234.*").
  std::string Text() const;
};

// Parses text (blanks around it are not part of a mask: the caller cuts
// them).  A failure carries a text that names the mask and what is wrong
// with it, for the configuration reader's problem line.
Status ParseAddressMask(std::string_view text, AddressMask* mask);

}  // namespace js
