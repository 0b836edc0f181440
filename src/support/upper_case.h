// Upper-casing through the program's table: a-z, and codes 128-165
// through the national table (CP437 defaults, where accented letters also
// lose their accents).  Used for every text when no character set is
// named; see unicode_case.h for the folding with character sets.
#pragma once

#include <string>
#include <string_view>

namespace js {

class UpperCaseTable {
 public:
  UpperCaseTable();  // the default values
  unsigned char Map(unsigned char c) const { return map_[c]; }
  const unsigned char* data() const { return map_; }

 private:
  unsigned char map_[256];
};
const UpperCaseTable& DefaultUpperCase();
char UpCaseChar(char c);
std::string UpCaseText(std::string_view text);

}  // namespace js
