/*
 * Builds each result as a new string from the arguments alone, so the routines share no state and
 * can be called in any order; padding leaves a text that is too long whole, and shortening is left
 * to the cutting routines.
 */
#include "support/text_layout.h"

#include <algorithm>

namespace js {
namespace {

constexpr int kMaxRepeat = 132;

}  // namespace

std::string Cut(std::string_view text, size_t n) {
  return std::string(text.substr(0, std::min(n, text.size())));
}

std::string PadLeft(std::string_view text, int width) {
  std::string out(text);
  if (width > 0 && out.size() < static_cast<size_t>(width)) {
    // The blanks go in front, so the text ends at column width.
    out.insert(0, static_cast<size_t>(width) - out.size(), ' ');
  }
  return out;
}

std::string PadRight(std::string_view text, int width) {
  std::string out(text);
  if (width > 0 && out.size() < static_cast<size_t>(width))
    out.resize(static_cast<size_t>(width), ' ');
  return out;
}

std::string CentreText(std::string_view text, int column) {
  int half = (static_cast<int>(text.size()) + 1) / 2;
  // Zero or negative blanks mean that the text starts in the first column.
  int blanks = column - 1 - half;
  std::string out;
  if (blanks > 0) out.assign(static_cast<size_t>(blanks), ' ');
  out.append(text);
  return out;
}

std::string RepeatChar(char c, int count) {
  return std::string(static_cast<size_t>(std::clamp(count, 0, kMaxRepeat)), c);
}

std::string CutWithMarker(std::string_view text, int width, char marker) {
  // Needed before the cut below, where width - 1 would go negative and turn into a huge length.
  if (width <= 0) return {};
  if (text.size() <= static_cast<size_t>(width)) return std::string(text);
  std::string out(text.substr(0, static_cast<size_t>(width - 1)));
  out.push_back(marker);
  return out;
}

}  // namespace js
