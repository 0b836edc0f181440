/*
 * Builds one 256-entry table that gives the upper-case byte for each byte, and runs single
 * characters and whole texts through that shared table.
 */
#include "support/upper_case.h"

#include <cstring>

namespace js {

UpperCaseTable::UpperCaseTable() {
  // Indexed by code minus 128: entry 1 turns 129 into 154.
  static constexpr unsigned char kNational[38] = {
      128, 154, 69,  65,  142, 65,  143, 128,  // 128-135
      69,  69,  69,  73,  73,  73,  142, 143,  // 136-143
      144, 146, 146, 79,  153, 79,  85,  85,   // 144-151
      89,  153, 154, 157, 156, 157, 158, 159,  // 152-159
      65,  73,  79,  85,  165, 165,            // 160-165
  };
  // Identity first, so codes the next two steps don't overwrite map to themselves.
  for (int c = 0; c < 256; ++c) map_[c] = static_cast<unsigned char>(c);
  for (int c = 'a'; c <= 'z'; ++c) map_[c] = static_cast<unsigned char>(c - 32);
  std::memcpy(map_ + 128, kNational, sizeof kNational);
}

const UpperCaseTable& DefaultUpperCase() {
  static const UpperCaseTable table;
  return table;
}

char UpCaseChar(char c) {
  // Where char is signed, code 129 is -127; the inner cast keeps the index within 0-255.
  return static_cast<char>(DefaultUpperCase().Map(static_cast<unsigned char>(c)));
}

std::string UpCaseText(std::string_view text) {
  const UpperCaseTable& table = DefaultUpperCase();
  std::string out(text);
  for (char& c : out) c = static_cast<char>(table.Map(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace js
