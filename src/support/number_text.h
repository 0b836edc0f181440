// Numbers as texts and texts as numbers.  A value too long for its width
// shows "?" followed by its last width-1 characters, so the result is
// always exactly width long.  Widths are taken as 0 to 20 (ZeroPadNumber:
// 0 to 11); width 0 gives the empty text.  ZeroPadNumber puts the zeros
// after a minus sign ("-05"), GroupedNumber groups only the digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace js {

std::string NumberText(int32_t value);
std::string RightAlignNumber(int32_t value, int width);
std::string ZeroPadNumber(int32_t value, int width);
std::string GroupedNumber(int32_t value, int width);  // "1.234.567"

// The leading run of digits and "-" as a signed 32-bit number; 0 when
// there is none or it is no valid number in range.
int32_t TextToNumber(std::string_view text);

}  // namespace js
