// Echo area masks: "*" stands for any run of characters (none too), "?"
// for exactly one; letters compare through the program's upper-case
// table, as area names do everywhere else, so "ru.*" matches "RU.SPAM".
// The one matcher of KEEPAREA and FLOODLIMIT's masks.  Pure: no file or
// console access.
#pragma once

#include <string_view>

namespace js {

// True when the whole of area matches the whole of mask, whatever the
// case of either (see above).  Linear in their lengths times the number
// of "*" backtracks; never recursive.
bool AreaMaskMatches(std::string_view mask, std::string_view area);

}  // namespace js
