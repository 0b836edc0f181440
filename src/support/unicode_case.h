// Upper case of Unicode characters, and UTF-8 sequences.
//
// UnicodeUpper is the simple upper-case mapping of the C library's Unicode
// tables, kept only where it can be undone: a character maps to its upper
// case when that upper case maps back to it as its lower case, and both
// take the same number of UTF-8 bytes.  So no two different letters ever
// fold together (dotless i, long s, final sigma and the micro sign keep
// their own form), and folding a UTF-8 text keeps its length.  Every other
// character, upper case ones included, maps to itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace js {

char32_t UnicodeUpper(char32_t c);

// A byte that starts no valid UTF-8 sequence decodes to kNotACharacter
// plus the byte: above every code point, so it never equals a character,
// and different bytes stay different.
constexpr char32_t kNotACharacter = 0x110000;

// Decodes the sequence at text[0] (length > 0): its code point and byte
// count, or kNotACharacter + text[0] and 1 for a byte that starts no
// valid sequence (stray continuation, overlong form, surrogate, beyond
// U+10FFFF, cut short by the end).
inline char32_t DecodeUtf8(const uint8_t* text, size_t length, size_t* used) {
  const uint8_t b = text[0];
  *used = 1;
  if (b < 0x80) return b;
  auto cont = [&](size_t i, uint8_t lo, uint8_t hi) {
    return i < length && text[i] >= lo && text[i] <= hi;
  };
  if (b >= 0xC2 && b <= 0xDF) {
    if (cont(1, 0x80, 0xBF)) {
      *used = 2;
      return (char32_t{b} & 0x1F) << 6 | (text[1] & 0x3F);
    }
  } else if (b >= 0xE0 && b <= 0xEF) {
    const uint8_t lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
    if (cont(1, lo, hi) && cont(2, 0x80, 0xBF)) {
      *used = 3;
      return (char32_t{b} & 0x0F) << 12 | (char32_t{text[1]} & 0x3F) << 6 | (text[2] & 0x3F);
    }
  } else if (b >= 0xF0 && b <= 0xF4) {
    const uint8_t lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
    if (cont(1, lo, hi) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF)) {
      *used = 4;
      return (char32_t{b} & 0x07) << 18 | (char32_t{text[1]} & 0x3F) << 12 |
             (char32_t{text[2]} & 0x3F) << 6 | (text[3] & 0x3F);
    }
  }
  return kNotACharacter + b;
}

// The number of bytes of the UTF-8 form of c (a kNotACharacter value: one).
constexpr size_t Utf8Length(char32_t c) {
  return c < 0x80 || c >= kNotACharacter ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Appends the UTF-8 form of c; a kNotACharacter value gives back its byte.
void AppendUtf8(char32_t c, std::string* out);

}  // namespace js
