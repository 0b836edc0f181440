// How far apart two words are, for naming the known word nearest to an
// unknown one.  Pure.
#pragma once

#include <cstddef>
#include <string_view>

namespace js {

// The fewest single-character insertions, deletions, substitutions and
// swaps of two neighbours that turn a into b (byte-wise).
size_t EditDistance(std::string_view a, std::string_view b);

}  // namespace js
