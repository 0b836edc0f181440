#include "rules/text_fingerprint.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "support/digest.h"
#include "support/unicode_case.h"

namespace js {

namespace {

// Distinct from the spam archive's digests: a text key never equals one.
constexpr uint64_t kSeed = 0x4a53'5458'5446'5031;  // "JSTXTFP1"
constexpr size_t kMaxInitials = 4;

bool IsBlank(char32_t c) {
  return c == U' ' || c == U'\t' || c == 0xA0;
}

bool StartsWith(std::string_view line, std::string_view prefix) {
  return line.substr(0, prefix.size()) == prefix;
}

bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

// Lines a tosser or editor adds or changes, by their bytes; line: the
// text from the line's start on (its first byte no line end).  Most lines
// are told apart by their first byte.
bool IsControlLine(std::string_view line, bool first) {
  switch (line[0]) {
    case '\x01':  // kludge
      return true;
    case 'A':
      return first && StartsWith(line, "AREA:");
    case 'S':
      return StartsWith(line, "SEEN-BY:");
    case '-':
      return StartsWith(line, "---") &&
             (line.size() == 3 || IsLineEnd(line[3]) || line[3] == ' ');
    case ' ':
      return StartsWith(line, " * Origin:");
    default:
      return false;
  }
}

// Eight bytes at a time, as a little-endian word: byte k of the text is
// bits 8k to 8k+7 on every machine.
constexpr uint64_t kOnes = 0x0101'0101'0101'0101;
constexpr uint64_t kHighs = 0x8080'8080'8080'8080;

uint64_t LoadWord(const uint8_t* p) {
  uint64_t w = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&w, p, sizeof w);
  } else {
    for (int i = 7; i >= 0; --i) w = (w << 8) | p[i];
  }
  return w;
}

void StoreWord(uint8_t* p, uint64_t w) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &w, sizeof w);
  } else {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(w >> (8 * i));
  }
}

// The high bit of every byte of w that equals b (bytes above the first
// such byte may be marked too: only the lowest mark is exact).
uint64_t FirstBytesEqual(uint64_t w, uint8_t b) {
  const uint64_t x = w ^ (kOnes * b);
  return (x - kOnes) & ~x & kHighs;
}

// The high bit of exactly the bytes of w that equal b.
uint64_t BytesEqual(uint64_t w, uint8_t b) {
  const uint64_t x = w ^ (kOnes * b);
  return ~(((x & ~kHighs) + ~kHighs) | x | ~kHighs);
}

size_t LineLength(std::string_view line) {
  const auto* p = reinterpret_cast<const uint8_t*>(line.data());
  size_t n = 0;
  for (; n + 8 <= line.size(); n += 8) {
    const uint64_t w = LoadWord(p + n);
    const uint64_t ends = FirstBytesEqual(w, '\r') | FirstBytesEqual(w, '\n');
    if (ends != 0) return n + static_cast<size_t>(std::countr_zero(ends)) / 8;
  }
  while (n < line.size() && !IsLineEnd(line[n])) ++n;
  return n;
}

}  // namespace

// The kept text on its way into the digest: every word written in folded
// UTF-8 and followed by one space, the space after the last word left out
// (blanks collapsed), gathered in a buffer and added a buffer at a time
// (the digest does not depend on how its input is split).  The last byte
// written stays in the buffer until the end, where it is dropped if it is
// that last space.  Fold writes through a pointer of its own: its byte
// stores could otherwise alias the members.
class TextKeyer::Sink {
 public:
  static constexpr size_t kRoom = 1024;
  // What Fold writes at most between two checks of the room left: eight
  // characters, each one store of up to 8 bytes of which it keeps at
  // most 4, and the space after the line.
  static constexpr size_t kStepRoom = 8 * 4 + 8;

  uint8_t* Start() { return buffer_ + used_; }
  // Room for another step at out, draining the buffer if needed; where
  // to write on.
  uint8_t* Room(uint8_t* out) {
    if (out <= buffer_ + (kRoom - kStepRoom)) return out;
    used_ = static_cast<size_t>(out - buffer_);
    digest_.Add(buffer_, used_ - 1);
    buffer_[0] = buffer_[used_ - 1];
    used_ = 1;
    drained_ = true;
    return buffer_ + used_;
  }
  void Finish(uint8_t* out) { used_ = static_cast<size_t>(out - buffer_); }

  std::optional<uint64_t> Value() {
    if (used_ > 0 && buffer_[used_ - 1] == ' ') --used_;
    if (!drained_ && used_ == 0) return std::nullopt;
    digest_.Add(buffer_, used_);
    return digest_.Value();
  }

 private:
  Digest64 digest_{kSeed};
  uint8_t buffer_[kRoom];
  size_t used_ = 0;
  bool drained_ = false;
};

TextKeyer::TextKeyer(const CharsetCodec& codec) : utf8_(codec.utf8()) {
  for (unsigned b = 0; b < 256; ++b) {
    if (utf8_ && b >= 0x80) break;  // read as sequences
    const char32_t folded =
        UnicodeUpper(utf8_ ? char32_t{b} : codec.CharOf(static_cast<uint8_t>(b)));
    folded_[b] = folded;
    FoldedByte& entry = bytes_[b];
    entry.line_end = IsLineEnd(static_cast<char>(b));
    entry.blank = IsBlank(folded);
    if (entry.blank) {
      entry.utf8[0] = ' ';
      continue;
    }
    std::string utf8;
    AppendUtf8(folded, &utf8);
    entry.size = static_cast<uint8_t>(utf8.size());
    std::memcpy(entry.utf8, utf8.data(), utf8.size());
  }
  ascii_ = true;
  for (unsigned b = 0x20; b < 0x80; ++b) {
    const char32_t upper = b >= 'a' && b <= 'z' ? b - 0x20 : b;
    const bool blank = b == ' ';
    const FoldedByte& entry = bytes_[b];
    if (entry.blank != blank || (!blank && (folded_[b] != upper || entry.size != 1))) {
      ascii_ = false;
    }
  }
  if (!utf8_) return;
  pairs_.resize(30 * 64);
  for (unsigned lead = 0xC2; lead <= 0xDF; ++lead) {
    for (unsigned next = 0x80; next <= 0xBF; ++next) {
      const char32_t folded = UnicodeUpper((lead & 0x1F) << 6 | (next & 0x3F));
      FoldedPair& pair = pairs_[(lead - 0xC2) * 64 + (next - 0x80)];
      std::string utf8;
      AppendUtf8(folded, &utf8);
      pair.blank = IsBlank(folded);
      // Folding keeps a character's length (UnicodeUpper's contract).
      if (pair.blank) pair.utf8[0] = ' ';
      else std::memcpy(pair.utf8, utf8.data(), std::min<size_t>(utf8.size(), 2));
    }
  }
}

char32_t TextKeyer::NextFolded(std::string_view line, size_t* i) const {
  const auto* p = reinterpret_cast<const uint8_t*>(line.data());
  const uint8_t b = p[*i];
  if (!utf8_ || b < 0x80) {
    ++*i;
    return folded_[b];
  }
  size_t used = 0;
  const char32_t c = DecodeUtf8(p + *i, line.size() - *i, &used);
  *i += used;
  return UnicodeUpper(c);
}

bool TextKeyer::Quoted(std::string_view line) const {
  // IsQuotedLine, reading only the characters it looks at.
  // The line ends at its first line end.
  const auto ended = [&line](size_t i) {
    return i == line.size() || IsLineEnd(line[i]);
  };
  size_t i = 0;
  char32_t c = 0;
  do {
    if (ended(i)) return false;
    c = NextFolded(line, &i);
  } while (IsBlank(c));
  for (size_t initials = 0; initials <= kMaxInitials; ++initials) {
    if (c == U'>') return true;
    if (IsBlank(c) || c == U'<' || ended(i)) return false;
    c = NextFolded(line, &i);
  }
  return false;
}

// Each word is written folded and followed by a space; a blank after a
// blank, or at the line's start, writes nothing (text_ says whether the
// last character read was text).  Eight-bit sets go byte by byte through
// the table; UTF-8 through it for ASCII bytes, through pairs_ for two-byte
// sequences and by decoding for the rest.  Where eight bytes in a row are
// printable ASCII with no blank run among them (English text, mostly), they
// are written at once, upper-cased in a word.
template <bool kUtf8>
size_t TextKeyer::Fold(std::string_view line, Sink& sink) const {
  const auto* p = reinterpret_cast<const uint8_t*>(line.data());
  const size_t n = line.size();
  uint8_t* out = sink.Start();
  bool text = false;
  size_t i = 0;
  for (;;) {
    out = sink.Room(out);
    if (ascii_ && i + 8 <= n) {
      const uint64_t w = LoadWord(p + i);
      // No byte below 0x20 (line ends, tabs) or above 0x7F.
      if (((w | (w - kOnes * 0x20)) & kHighs) == 0) {
        const uint64_t spaces = BytesEqual(w, ' ');
        if ((spaces & (spaces << 8)) == 0 && (text || (spaces & 0x80) == 0)) {
          // Every space follows text: all eight bytes are written.
          const uint64_t lower = (w + kOnes * (0x80 - 'a')) & ~(w + kOnes * (0x80 - 'z' - 1)) & kHighs;
          StoreWord(out, w ^ (lower >> 2));
          out += 8;
          i += 8;
          text = (spaces >> 63) == 0;
          continue;
        }
      }
    }
    // Up to eight characters one at a time.
    const size_t stop = std::min(n, i + 8);
    if (i == stop) break;
    bool ended = false;
    while (i < stop) {
      const uint8_t b = p[i];
      if (!kUtf8 || b < 0x80) {
        const FoldedByte& entry = bytes_[b];
        if (entry.line_end) {
          ended = true;
          break;
        }
        std::memcpy(out, entry.utf8, 4);
        out += entry.size + (entry.blank & text);
        text = !entry.blank;
        ++i;
        continue;
      }
      if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
        const FoldedPair& pair = pairs_[(b - 0xC2) * 64 + (p[i + 1] - 0x80)];
        std::memcpy(out, pair.utf8, 2);
        out += pair.blank ? text : 2;
        text = !pair.blank;
        i += 2;
        continue;
      }
      size_t used = 0;
      const char32_t c = DecodeUtf8(p + i, n - i, &used);
      const char32_t folded = UnicodeUpper(c);
      if (IsBlank(folded)) {
        *out = ' ';
        out += text;
        text = false;
      } else if (folded == c) {
        // Invalid bytes stand for themselves, and a character its own
        // upper case is written as it came.
        std::memcpy(out, p + i, used);
        out += used;
        text = true;
      } else {
        const size_t length = Utf8Length(folded);
        out[0] = static_cast<uint8_t>((length == 2   ? 0xC0
                                       : length == 3 ? 0xE0
                                                     : 0xF0) |
                                      folded >> (6 * (length - 1)));
        for (size_t k = 1; k < length; ++k) {
          out[k] = static_cast<uint8_t>(0x80 | (folded >> (6 * (length - 1 - k)) & 0x3F));
        }
        out += length;
        text = true;
      }
      i += used;
    }
    if (ended) break;
  }
  // The line end is a blank.
  *out = ' ';
  out += text;
  sink.Finish(out);
  return i;
}

std::optional<uint64_t> TextKeyer::Key(std::string_view body) const {
  // A packed text ends in a zero byte, the last of a packet in two: they
  // are no part of the text.
  while (!body.empty() && body.back() == '\0') body.remove_suffix(1);
  Sink sink;
  bool first = true;
  size_t start = 0;
  // Each line is read from its start on, up to its line end, once.
  while (start < body.size()) {
    const std::string_view line = body.substr(start);
    if (IsLineEnd(line[0])) {  // an empty line
      ++start;
      continue;
    }
    const bool first_line = first;
    first = false;
    size_t length = 0;
    if (IsControlLine(line, first_line) || Quoted(line)) {
      length = LineLength(line);
    } else {
      length = utf8_ ? Fold<true>(line, sink) : Fold<false>(line, sink);
    }
    start += length + 1;
  }
  return sink.Value();
}

std::optional<uint64_t> TextFingerprint(std::string_view body, const CharsetCodec& codec) {
  return TextKeyer(codec).Key(body);
}

bool IsQuotedLine(std::u32string_view chars) {
  size_t i = 0;
  while (i < chars.size() && IsBlank(chars[i])) ++i;
  for (size_t initials = 0; i < chars.size() && initials <= kMaxInitials; ++i, ++initials) {
    if (chars[i] == U'>') return true;
    if (IsBlank(chars[i]) || chars[i] == U'<') return false;
  }
  return false;
}

}  // namespace js
