#include "rules/text_fingerprint.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "support/byte_order.h"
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
      return StartsWith(line, "---") && (line.size() == 3 || IsLineEnd(line[3]) || line[3] == ' ');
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
  return LoadLe64(p);
}

void StoreWord(uint8_t* p, uint64_t w) {
  StoreLe64(p, w);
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
  // What Fold touches at most between two checks of the room left: eight
  // characters, each one store of 8 bytes of which it keeps at most 4,
  // and the space after the line.
  static constexpr size_t kStepRoom = 8 * 4 + 8 + 8;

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

namespace {

constexpr uint64_t kSizeShift = 32;
constexpr uint64_t kBlankBit = uint64_t{1} << 40;
constexpr uint64_t kLineEndBit = uint64_t{1} << 41;
constexpr uint64_t kAfterTextShift = 48;

// The code (see Code) of a character as Fold writes it, folded.
uint64_t CodeOf(char32_t folded) {
  if (IsBlank(folded)) return ' ' | kBlankBit | uint64_t{1} << kAfterTextShift;
  std::string utf8;
  AppendUtf8(folded, &utf8);
  uint64_t code = uint64_t{utf8.size()} << kSizeShift | uint64_t{utf8.size()} << kAfterTextShift;
  for (size_t k = 0; k < utf8.size(); ++k) code |= uint64_t{static_cast<uint8_t>(utf8[k])} << 8 * k;
  return code;
}

}  // namespace

TextKeyer::TextKeyer(const CharsetCodec& codec) : utf8_(codec.utf8()) {
  for (unsigned b = 0; b < 256; ++b) {
    if (utf8_ && b >= 0x80) break;  // read as sequences
    folded_[b] = UnicodeUpper(utf8_ ? char32_t{b} : codec.CharOf(static_cast<uint8_t>(b)));
    bytes_[b] = CodeOf(folded_[b]) | (IsLineEnd(static_cast<char>(b)) ? kLineEndBit : 0);
  }
  ascii_ = true;
  for (unsigned b = 0x20; b < 0x80; ++b) {
    const uint64_t upper = b >= 'a' && b <= 'z' ? b - 0x20 : b;
    if (bytes_[b] != CodeOf(b == ' ' ? U' ' : static_cast<char32_t>(upper))) ascii_ = false;
  }
  gt_only_ = true;
  for (unsigned b = 0; b < (utf8_ ? 0x80 : 0x100); ++b) {
    if ((folded_[b] == U'>') != (b == '>')) gt_only_ = false;
  }
  std::array<uint8_t, 3> blanks{};
  size_t count = 0;
  for (unsigned b = 0; b < (utf8_ ? 0x80 : 0x100) && count <= blanks.size(); ++b) {
    if ((bytes_[b] & kBlankBit) == 0) continue;
    if (count < blanks.size()) blanks[count] = static_cast<uint8_t>(b);
    ++count;
  }
  if (count > 0 && count <= blanks.size()) {
    for (size_t k = count; k < blanks.size(); ++k) blanks[k] = blanks[0];
    blanks_ = blanks;
  }
  if (!utf8_) return;
  pairs_.resize(30 * 64);
  for (unsigned lead = 0xC2; lead <= 0xDF; ++lead) {
    for (unsigned next = 0x80; next <= 0xBF; ++next) {
      pairs_[(lead - 0xC2) * 64 + (next - 0x80)] =
          CodeOf(UnicodeUpper((lead & 0x1F) << 6 | (next & 0x3F)));
    }
  }
}

template <bool kUtf8>
inline char32_t TextKeyer::NextFolded(std::string_view line, size_t* i) const {
  const auto* p = reinterpret_cast<const uint8_t*>(line.data());
  const uint8_t b = p[*i];
  if (!kUtf8 || b < 0x80) {
    ++*i;
    return folded_[b];
  }
  size_t used = 0;
  const char32_t c = DecodeUtf8(p + *i, line.size() - *i, &used);
  *i += used;
  return UnicodeUpper(c);
}

template <bool kUtf8>
bool TextKeyer::Quoted(std::string_view line) const {
  // IsQuotedLine, reading only the characters it looks at.
  // The line ends at its first line end.
  if (line.size() >= 8) {
    // Most lines: one-byte characters, no blank first and no '>' among
    // the first six, which hold the initials and the '>' of a quote.
    constexpr uint64_t kFirstSix = 0x0000'8080'8080'8080;
    const auto* p = reinterpret_cast<const uint8_t*>(line.data());
    const uint64_t w = LoadWord(p);
    if (gt_only_ && (!kUtf8 || (w & kFirstSix) == 0) && !IsBlank(folded_[p[0]]) &&
        (FirstBytesEqual(w, '>') & kFirstSix) == 0) {
      return false;
    }
  }
  const auto ended = [&line](size_t i) {
    return i == line.size() || IsLineEnd(line[i]);
  };
  size_t i = 0;
  char32_t c = 0;
  do {
    if (ended(i)) return false;
    c = NextFolded<kUtf8>(line, &i);
  } while (IsBlank(c));
  for (size_t initials = 0; initials <= kMaxInitials; ++initials) {
    if (c == U'>') return true;
    if (IsBlank(c) || c == U'<' || ended(i)) return false;
    c = NextFolded<kUtf8>(line, &i);
  }
  return false;
}

// Each word is written folded and followed by a space; a blank after a
// blank, or at the line's start, writes nothing (text says whether the
// last character read was text).  Eight-bit sets go byte by byte through
// the table; UTF-8 through it for ASCII bytes, through pairs_ for two-byte
// sequences and by decoding for the rest.  Where eight bytes in a row are
// printable ASCII with no blank run among them (English text, mostly), they
// are written at once, upper-cased in a word; where they hold no line end
// (and, in UTF-8, only ASCII), they go through the table without a check
// between them.
template <bool kUtf8>
size_t TextKeyer::Fold(std::string_view line, Sink& sink) const {
  const auto* p = reinterpret_cast<const uint8_t*>(line.data());
  const size_t n = line.size();
  uint8_t* out = sink.Start();
  uint64_t text = 0;  // 1 after text
  // Writes a character's code: one store of eight bytes, of which it keeps
  // its own.
  const auto put = [&out, &text](uint64_t code) {
    StoreWord(out, code);
    const uint64_t blank = (code & kBlankBit) != 0;
    out += (code >> kSizeShift & 0xFF) + (blank & text);
    text = blank ^ 1;
  };
  size_t i = 0;
  for (;;) {
    out = sink.Room(out);
    if (i + 8 <= n) {
      const uint64_t w = LoadWord(p + i);
      // No byte below 0x20 (line ends, tabs) or above 0x7F.
      if (ascii_ && ((w | (w - kOnes * 0x20)) & kHighs) == 0) {
        const uint64_t spaces = BytesEqual(w, ' ');
        if ((spaces & (spaces << 8)) == 0 && (text != 0 || (spaces & 0x80) == 0)) {
          // Every space follows text: all eight bytes are written.
          const uint64_t lower =
              (w + kOnes * (0x80 - 'a')) & ~(w + kOnes * (0x80 - 'z' - 1)) & kHighs;
          StoreWord(out, w ^ (lower >> 2));
          out += 8;
          i += 8;
          text = (spaces >> 63) ^ 1;
          continue;
        }
      }
      if (blanks_ && (!kUtf8 || (w & kHighs) == 0) &&
          (FirstBytesEqual(w, '\r') | FirstBytesEqual(w, '\n')) == 0) {
        const std::array<uint8_t, 3>& blanks = *blanks_;
        const uint64_t blank =
            BytesEqual(w, blanks[0]) | BytesEqual(w, blanks[1]) | BytesEqual(w, blanks[2]);
        if ((blank & (blank << 8)) == 0 && (text != 0 || (blank & 0x80) == 0)) {
          // Every blank follows text: each byte writes its own.
#pragma GCC unroll 8
          for (int k = 0; k < 8; ++k) {
            const uint64_t code = bytes_[w >> 8 * k & 0xFF];
            StoreWord(out, code);
            out += code >> kAfterTextShift & 0xFF;
          }
          i += 8;
          text = (blank >> 63) ^ 1;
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
        const uint64_t code = bytes_[b];
        if (code & kLineEndBit) {
          ended = true;
          break;
        }
        put(code);
        ++i;
        continue;
      }
      if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
        put(pairs_[(b - 0xC2) * 64 + (p[i + 1] - 0x80)]);
        i += 2;
        continue;
      }
      size_t used = 0;
      const char32_t c = DecodeUtf8(p + i, n - i, &used);
      const char32_t folded = UnicodeUpper(c);
      if (folded == c && !IsBlank(c)) {
        // Invalid bytes stand for themselves, and a character its own
        // upper case is written as it came.
        for (size_t k = 0; k < used; ++k) out[k] = p[i + k];
        out += used;
        text = 1;
      } else {
        put(CodeOf(folded));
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
    if (IsControlLine(line, first_line) || (utf8_ ? Quoted<true>(line) : Quoted<false>(line))) {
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
