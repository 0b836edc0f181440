/*
 * Builds a table of 256 byte values and copies texts while testing each byte against it.
 */
#include "support/byte_sets.h"

namespace js {

CharSet MakeCharSet(std::string_view members) {
  CharSet set;
  // Without the cast, a byte such as 0xE9 could be negative and become a huge index.
  for (char c : members) set.set(static_cast<unsigned char>(c));
  return set;
}

std::string StripChars(std::string_view text, const CharSet& set) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (!set.test(static_cast<unsigned char>(c))) out.push_back(c);
  }
  return out;
}

std::string ReplaceChars(std::string_view text, const CharSet& set, char replacement) {
  std::string out(text);
  for (char& c : out) {
    if (set.test(static_cast<unsigned char>(c))) c = replacement;
  }
  return out;
}

}  // namespace js
