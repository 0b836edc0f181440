// The character sets FidoNet mail names in its CHRS kludges, and how the
// bytes of each become characters, upper case and back.
//
// Eight-bit sets get their tables from the C library's iconv (the gconv
// modules of libc6); UTF-8 is decoded here.  Upper case is UnicodeUpper of
// the decoded character, so it never makes two different letters equal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace js {

enum class Charset : uint8_t {
  kCp437, kCp850, kCp852, kCp866, kCp1250, kCp1251, kCp1252, kKoi8R, kKoi8U,
  kLatin1, kLatin2, kLatin9, kIso88595, kMac, kUtf8,
};
constexpr size_t kCharsetCount = 15;

// The set an FTS-5003 identifier names ("CP866", "IBMPC", "+7_FIDO",
// "LATIN-1", "UTF-8" ...; also the iconv names "ISO-8859-1", "IBM866",
// "WINDOWS-1251" ...), in any case; nothing for an unknown name.
std::optional<Charset> CharsetByName(std::string_view name);
// The set a CODEPAGE kludge's number names ("866" is CP866).
std::optional<Charset> CharsetByCodepage(std::string_view number);
// The identifier as CHRS kludges write it: "CP866", "LATIN-1", "UTF-8".
std::string_view CharsetName(Charset set);

// One character set's tables.  Characters are Unicode code points; a byte
// that is no character of the set (or no valid UTF-8) decodes to
// kNotACharacter plus the byte.
class CharsetCodec {
 public:
  // The tables of set; nothing when iconv cannot convert it (UTF-8 and
  // LATIN-1 need no iconv and are always there).
  static std::optional<CharsetCodec> Load(Charset set);

  Charset charset() const { return set_; }
  bool utf8() const { return set_ == Charset::kUtf8; }

  // Each character of the text.
  std::u32string Decode(std::string_view text) const;
  // Each character of the text in upper case (UnicodeUpper): the form in
  // which rules and message fields are compared.
  std::u32string Folded(std::string_view text) const;
  // The text with every letter whose upper case the set holds replaced by
  // it; the same number of bytes.
  std::string UpperCase(std::string_view text) const;
  // Characters written in the set: each as itself, else as its upper or
  // lower case partner, else "?".
  std::string Encode(std::u32string_view chars) const;
  // True when c or its case partner can be written in the set.
  bool CanWrite(char32_t c) const;

  // Eight-bit sets: the character of byte b, and its upper-case byte.
  char32_t CharOf(uint8_t b) const { return chars_[b]; }
  uint8_t UpperByte(uint8_t b) const { return upper_[b]; }

 private:
  // The byte of an exact or (failing that) case-partner character.
  std::optional<uint8_t> ByteOf(char32_t c) const;

  Charset set_ = Charset::kCp437;
  std::array<char32_t, 256> chars_{};
  std::array<uint8_t, 256> upper_{};
  std::vector<std::pair<char32_t, uint8_t>> by_char_;    // sorted
  std::vector<std::pair<char32_t, uint8_t>> by_folded_;  // sorted, by UnicodeUpper
};

}  // namespace js
