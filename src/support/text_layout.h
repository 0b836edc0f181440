// Laying texts out in columns: cutting, padding, centring, repeating.
// Texts are byte strings (CP437/CP866 bytes, never decoded), one byte a
// character; every routine returns a new text.  Pure string work.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace js {

constexpr size_t kMaxText = 255;  // longest text the program keeps

// Cuts a text to at most n characters.
std::string Cut(std::string_view text, size_t n);

std::string PadLeft(std::string_view text, int width);
std::string PadRight(std::string_view text, int width);
// The text after enough blanks that its middle stands at column (1-based).
std::string CentreText(std::string_view text, int column);
std::string RepeatChar(char c, int count);  // count capped at 132

// The text itself when it fits the width, else its first width-1
// characters and the marker (code 16 before the configuration is read, a
// blank from then on).
std::string CutWithMarker(std::string_view text, int width, char marker = ' ');

}  // namespace js
