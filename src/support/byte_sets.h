// Sets of byte values, and texts with the bytes of a set removed or
// replaced.  Pure string work.
#pragma once

#include <bitset>
#include <string>
#include <string_view>

namespace js {

using CharSet = std::bitset<256>;
CharSet MakeCharSet(std::string_view members);
std::string StripChars(std::string_view text, const CharSet& set);
std::string ReplaceChars(std::string_view text, const CharSet& set, char replacement);

}  // namespace js
