// Blanks and words of a text line, as the configuration is read: words are
// runs of characters up to the next blank; leading blanks and TABs are
// skipped, a TAB does not end a word.  Positions are 1-based.  Pure
// string work.
#pragma once

#include <string>
#include <string_view>

namespace js {

std::string TrimLeft(std::string_view text);  // blanks only, not TAB
std::string TrimRight(std::string_view text);

// Word n (1 or more), cut to 80 characters; empty when there is none.
std::string WordAt(std::string_view text, int n);
// The text without word n (the blanks around it stay).
std::string DeleteWord(std::string_view text, int n);

}  // namespace js
