/*
 * Upper-cases a copy of the name and looks in it for each weekday mark.
 */
#include "bundles/arcmail_name.h"

#include <array>
#include <string>

namespace js {

namespace {

constexpr std::array<std::string_view, 7> kDayMarks = {".MO", ".TU", ".WE", ".TH",
                                                      ".FR", ".SA", ".SU"};
// 0-based offset of character position 9.
constexpr size_t kMarkOffset = 8;

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool IsArcmailName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = AsciiUpper(c);
  // Since find reports the first occurrence, an earlier copy of the same mark hides the later one:
  // "A.MO5678.MO1" gives 1, not 8.
  for (std::string_view mark : kDayMarks)
    if (upper.find(mark) == kMarkOffset) return true;
  return false;
}

}  // namespace js
