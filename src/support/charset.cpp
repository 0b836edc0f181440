/*
 * Finds a character set by name and converts text between its bytes and code points.
 * CharsetCodec::Load comes first: for an eight-bit set it fills a byte-to-character table, two
 * sorted reverse tables and an upper-case table, which the other methods only read. UTF-8 has no
 * tables and goes through the UTF-8 helpers on each call. Bytes that cannot be decoded become
 * values from kNotACharacter up, which keeps them apart in decoded text and makes Encode write "?"
 * for them.
 */
#include "support/charset.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "support/unicode_case.h"

namespace js {

namespace {

struct CharsetNames {
  Charset set;
  const char* name;   // the CHRS identifier
  const char* iconv;  // the name iconv knows it by
  std::array<const char*, 3> aliases;
};

// Rows must stand in the order of the Charset enum, because CharsetName and Load index this table
// by the enum value.
constexpr CharsetNames kNames[kCharsetCount] = {
    {Charset::kCp437, "CP437", "IBM437", {"IBMPC", "IBM437", nullptr}},
    {Charset::kCp850, "CP850", "IBM850", {"IBM850", nullptr, nullptr}},
    {Charset::kCp852, "CP852", "IBM852", {"IBM852", nullptr, nullptr}},
    {Charset::kCp866, "CP866", "IBM866", {"+7_FIDO", "ALT", "IBM866"}},
    {Charset::kCp1250, "CP1250", "CP1250", {"WINDOWS-1250", nullptr, nullptr}},
    {Charset::kCp1251, "CP1251", "CP1251", {"WINDOWS-1251", nullptr, nullptr}},
    {Charset::kCp1252, "CP1252", "CP1252", {"WINDOWS-1252", nullptr, nullptr}},
    {Charset::kKoi8R, "KOI8-R", "KOI8-R", {nullptr, nullptr, nullptr}},
    {Charset::kKoi8U, "KOI8-U", "KOI8-U", {nullptr, nullptr, nullptr}},
    {Charset::kLatin1, "LATIN-1", "ISO-8859-1", {"ISO-8859-1", nullptr, nullptr}},
    {Charset::kLatin2, "LATIN-2", "ISO-8859-2", {"ISO-8859-2", nullptr, nullptr}},
    {Charset::kLatin9, "LATIN-9", "ISO-8859-15", {"ISO-8859-15", nullptr, nullptr}},
    {Charset::kIso88595, "ISO-8859-5", "ISO-8859-5", {nullptr, nullptr, nullptr}},
    {Charset::kMac, "MAC", "MACINTOSH", {"MACINTOSH", nullptr, nullptr}},
    {Charset::kUtf8, "UTF-8", "UTF-8", {"UTF8", nullptr, nullptr}},
};

bool SameAsciiNoCase(std::string_view a, std::string_view b) {
  // Only ASCII letters fold, so the result does not depend on the locale.
  auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return up(x) == up(y); });
}

// The character of every byte of an 8-bit set, through iconv; false when
// iconv does not know the set.
bool DecodeBytes(const char* iconv_name, std::array<char32_t, 256>* chars) {
  iconv_t cd = iconv_open("UTF-32LE", iconv_name);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  for (unsigned b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    unsigned char out[8] = {};
    char* in_p = &in;
    char* out_p = reinterpret_cast<char*>(out);
    size_t in_left = 1, out_left = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // initial state
    const size_t done = iconv(cd, &in_p, &in_left, &out_p, &out_left);
    // A byte counts as a character only if iconv used it up and wrote exactly one four-byte code
    // point; otherwise it gets its own marker, kNotACharacter + 0x81 for byte 0x81.
    if (done == static_cast<size_t>(-1) || in_left != 0 || sizeof out - out_left != 4) {
      (*chars)[b] = kNotACharacter + b;
    } else {
      (*chars)[b] = char32_t{out[0]} | char32_t{out[1]} << 8 | char32_t{out[2]} << 16 |
                    char32_t{out[3]} << 24;
    }
  }
  iconv_close(cd);
  return true;
}

}  // namespace

std::optional<Charset> CharsetByName(std::string_view name) {
  for (const CharsetNames& n : kNames) {
    if (SameAsciiNoCase(name, n.name)) return n.set;
    for (const char* alias : n.aliases) {
      if (alias != nullptr && SameAsciiNoCase(name, alias)) return n.set;
    }
  }
  return std::nullopt;
}

std::optional<Charset> CharsetByCodepage(std::string_view number) {
  // At most five digits are accepted: "866" becomes "CP866" and is found, while "65001" becomes
  // "CP65001", which names no row, and gives nothing.
  if (number.empty() || number.size() > 5 ||
      !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return CharsetByName("CP" + std::string(number));
}

std::string_view CharsetName(Charset set) { return kNames[static_cast<size_t>(set)].name; }

std::optional<CharsetCodec> CharsetCodec::Load(Charset set) {
  CharsetCodec codec;
  codec.set_ = set;
  // The tables stay zero here, so CharOf and UpperByte have no meaning for UTF-8.
  if (set == Charset::kUtf8) return codec;
  if (set == Charset::kLatin1) {
    // Byte b is U+00bb by the set's definition: the set that is always
    // there, whatever iconv can load.
    for (unsigned b = 0; b < 256; ++b) codec.chars_[b] = b;
  } else if (!DecodeBytes(kNames[static_cast<size_t>(set)].iconv, &codec.chars_)) {
    return std::nullopt;
  }
  for (unsigned b = 0; b < 256; ++b) {
    const char32_t c = codec.chars_[b];
    codec.by_char_.emplace_back(c, static_cast<uint8_t>(b));
    // Keyed by upper case, so a character can be found through a byte that holds either case of
    // it.
    codec.by_folded_.emplace_back(UnicodeUpper(c), static_cast<uint8_t>(b));
  }
  // Ties keep the lowest byte first, so a lookup is the same on every run.
  std::sort(codec.by_char_.begin(), codec.by_char_.end());
  std::sort(codec.by_folded_.begin(), codec.by_folded_.end());
  for (unsigned b = 0; b < 256; ++b) {
    const char32_t up = UnicodeUpper(codec.chars_[b]);
    // Pairing with byte 0 lands on the first entry for the capital, hence its lowest byte. In
    // CP866, byte 0xA0 (small Cyrillic a) maps to 0x80 (its capital); a byte whose capital the set
    // lacks maps to itself.
    auto it = std::lower_bound(codec.by_char_.begin(), codec.by_char_.end(),
                               std::make_pair(up, uint8_t{0}));
    codec.upper_[b] = it != codec.by_char_.end() && it->first == up ? it->second
                                                                     : static_cast<uint8_t>(b);
  }
  return codec;
}

std::u32string CharsetCodec::Decode(std::string_view text) const {
  std::u32string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  if (!utf8()) {
    for (size_t i = 0; i < text.size(); ++i) out.push_back(chars_[p[i]]);
    return out;
  }
  for (size_t i = 0, used = 0; i < text.size(); i += used) {
    // DecodeUtf8 reports in used how many bytes it took, which is the step to the next character.
    out.push_back(DecodeUtf8(p + i, text.size() - i, &used));
  }
  return out;
}

std::u32string CharsetCodec::Folded(std::string_view text) const {
  std::u32string out = Decode(text);
  for (char32_t& c : out) c = UnicodeUpper(c);
  return out;
}

std::string CharsetCodec::UpperCase(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  // Eight-bit text needs no decoding, since Load has already worked out each byte's capital.
  if (!utf8()) {
    for (char c : text) out.push_back(static_cast<char>(upper_[static_cast<uint8_t>(c)]));
    return out;
  }
  for (char32_t c : Folded(text)) AppendUtf8(c, &out);
  return out;
}

std::optional<uint8_t> CharsetCodec::ByteOf(char32_t c) const {
  auto find = [](const std::vector<std::pair<char32_t, uint8_t>>& table,
                 char32_t key) -> std::optional<uint8_t> {
    auto it = std::lower_bound(table.begin(), table.end(), std::make_pair(key, uint8_t{0}));
    if (it != table.end() && it->first == key) return it->second;
    return std::nullopt;
  };
  // Markers of undecodable bytes are in the tables too, so they are stopped here before a lookup
  // could turn them back into bytes.
  if (c >= kNotACharacter) return std::nullopt;
  // The exact character wins; only then is the other case tried, as when capital Ÿ is asked of
  // LATIN-1, which has only ÿ at 0xFF.
  if (auto b = find(by_char_, c)) return b;
  return find(by_folded_, UnicodeUpper(c));
}

std::string CharsetCodec::Encode(std::u32string_view chars) const {
  std::string out;
  for (char32_t c : chars) {
    if (utf8()) {
      AppendUtf8(c < kNotACharacter ? c : U'?', &out);
    } else {
      out.push_back(static_cast<char>(ByteOf(c).value_or('?')));
    }
  }
  return out;
}

bool CharsetCodec::CanWrite(char32_t c) const {
  if (utf8()) return c < kNotACharacter;
  // Uses the same lookup as Encode, so it is false just where Encode falls back to "?".
  return ByteOf(c).has_value();
}

}  // namespace js
