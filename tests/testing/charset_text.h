// Texts in the character sets of FidoNet mail, made from UTF-8 literals
// with the C library's iconv, independently of the program's own tables.
#pragma once

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

#include "support/charset.h"

namespace js::testing {

// The name iconv knows each set by, written out here once more so the
// tests do not lean on the program's own table.
inline const char* IconvName(Charset set) {
  switch (set) {
    case Charset::kCp437: return "CP437";
    case Charset::kCp850: return "CP850";
    case Charset::kCp852: return "CP852";
    case Charset::kCp866: return "CP866";
    case Charset::kCp1250: return "WINDOWS-1250";
    case Charset::kCp1251: return "WINDOWS-1251";
    case Charset::kCp1252: return "WINDOWS-1252";
    case Charset::kKoi8R: return "KOI8-R";
    case Charset::kKoi8U: return "KOI8-U";
    case Charset::kLatin1: return "LATIN1";
    case Charset::kLatin2: return "LATIN2";
    case Charset::kLatin9: return "LATIN-9";
    case Charset::kIso88595: return "ISO_8859-5";
    case Charset::kMac: return "MAC";
    case Charset::kUtf8: return "UTF-8";
  }
  return "";
}

// Converts between two iconv sets; nothing when the text cannot be written
// in the target set (or is invalid in the source).
inline std::optional<std::string> Iconv(const char* to, const char* from, std::string_view text) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in(text), out(text.size() * 4 + 16, '\0');
  char* in_p = in.data();
  char* out_p = out.data();
  size_t in_left = in.size(), out_left = out.size();
  const size_t done = iconv(cd, &in_p, &in_left, &out_p, &out_left);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1) || in_left != 0) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

// utf8 written in set; nothing when the set cannot write it.
inline std::optional<std::string> InCharset(Charset set, std::string_view utf8) {
  return Iconv(IconvName(set), "UTF-8", utf8);
}

}  // namespace js::testing
