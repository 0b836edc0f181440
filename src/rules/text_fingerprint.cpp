#include "rules/text_fingerprint.h"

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
// text from the line's start on (its first byte no line end).
bool IsControlLine(std::string_view line, bool first) {
  if (line[0] == '\x01') return true;  // kludge
  if (first && StartsWith(line, "AREA:")) return true;
  if (StartsWith(line, "SEEN-BY:")) return true;
  if (StartsWith(line, "---") && (line.size() == 3 || IsLineEnd(line[3]) || line[3] == ' ')) {
    return true;
  }
  return StartsWith(line, " * Origin:");
}

size_t LineLength(std::string_view line) {
  size_t n = 0;
  while (n < line.size() && !IsLineEnd(line[n])) ++n;
  return n;
}

}  // namespace

// The kept text on its way into the digest: blanks collapsed, bytes
// gathered in a small buffer and added a buffer at a time (the digest does
// not depend on how its input is split).  Fold works on a copy of the
// state in locals: its byte stores could otherwise alias the members.
class TextKeyer::Sink {
 public:
  static constexpr size_t kRoom = 512;
  // Room for one character (up to 4 bytes) and the blank before it.
  static constexpr size_t kCharRoom = 5;

  void Drain() {
    digest_.Add(buffer_, used_);
    used_ = 0;
  }
  std::optional<uint64_t> Value() {
    if (!any_) return std::nullopt;
    Drain();
    return digest_.Value();
  }

  Digest64 digest_{kSeed};
  uint8_t buffer_[kRoom];
  size_t used_ = 0;
  bool pending_ = false, any_ = false;
};

TextKeyer::TextKeyer(const CharsetCodec& codec) : utf8_(codec.utf8()) {
  for (unsigned b = 0; b < 256; ++b) {
    if (utf8_ && b >= 0x80) break;  // read as sequences
    FoldedByte& entry = bytes_[b];
    entry.folded = UnicodeUpper(utf8_ ? char32_t{b} : codec.CharOf(static_cast<uint8_t>(b)));
    entry.blank = IsBlank(entry.folded);
    std::string utf8;
    AppendUtf8(entry.folded, &utf8);
    entry.size = entry.blank ? 0 : static_cast<uint8_t>(utf8.size());
    std::memcpy(entry.utf8, utf8.data(), utf8.size());
  }
}

char32_t TextKeyer::NextFolded(std::string_view line, size_t* i) const {
  const auto* p = reinterpret_cast<const uint8_t*>(line.data());
  const uint8_t b = p[*i];
  if (!utf8_ || b < 0x80) {
    ++*i;
    return bytes_[b].folded;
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

size_t TextKeyer::Fold(std::string_view line, Sink& sink) const {
  const auto* p = reinterpret_cast<const uint8_t*>(line.data());
  uint8_t* const buffer = sink.buffer_;
  size_t used = sink.used_;
  bool pending = sink.pending_, any = sink.any_;
  // Puts the n bytes at bytes (4 readable), after a blank when one is due.
  const auto put = [&](const void* bytes, size_t n) {
    if (used + Sink::kCharRoom > Sink::kRoom) {
      sink.used_ = used;
      sink.Drain();
      used = 0;
    }
    buffer[used] = ' ';
    used += pending;
    pending = false;
    any = true;
    std::memcpy(buffer + used, bytes, 4);
    used += n;
  };
  // A byte of the table, without a branch on its kind: a blank writes
  // nothing and leaves one due once there is text; anything else writes the
  // blank due (if any) and itself.
  const auto put_byte = [&](uint8_t b) {
    const FoldedByte& entry = bytes_[b];
    if (used + Sink::kCharRoom > Sink::kRoom) {
      sink.used_ = used;
      sink.Drain();
      used = 0;
    }
    buffer[used] = ' ';
    used += pending & !entry.blank;
    std::memcpy(buffer + used, entry.utf8, 4);
    used += entry.size;
    any |= !entry.blank;
    pending = entry.blank & any;
  };
  size_t i = 0;
  if (!utf8_) {
    for (; i < line.size() && !IsLineEnd(static_cast<char>(p[i])); ++i) put_byte(p[i]);
    sink.used_ = used;
    sink.pending_ = any;  // the line end
    sink.any_ = any;
    return i;
  }
  while (i < line.size()) {
    const uint8_t b = p[i];
    if (b < 0x80) {
      if (IsLineEnd(static_cast<char>(b))) break;
      put_byte(b);
      ++i;
      continue;
    }
    size_t used_bytes = 0;
    const char32_t c = DecodeUtf8(p + i, line.size() - i, &used_bytes);
    const char32_t folded = UnicodeUpper(c);
    char utf8[4] = {};
    if (IsBlank(folded)) {
      pending = any;
    } else if (folded == c) {
      // Invalid bytes stand for themselves, and a character its own
      // upper case is written as it came.
      std::memcpy(utf8, p + i, used_bytes);
      put(utf8, used_bytes);
    } else {
      const size_t n = Utf8Length(folded);
      if (n == 1) {
        utf8[0] = static_cast<char>(folded);
      } else {
        utf8[0] = static_cast<char>((n == 2   ? 0xC0
                                     : n == 3 ? 0xE0
                                              : 0xF0) |
                                    folded >> (6 * (n - 1)));
        for (size_t k = 1; k < n; ++k) {
          utf8[k] = static_cast<char>(0x80 | (folded >> (6 * (n - 1 - k)) & 0x3F));
        }
      }
      put(utf8, n);
    }
    i += used_bytes;
  }
  sink.used_ = used;
  sink.pending_ = any;  // the line end
  sink.any_ = any;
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
    const bool dropped = IsControlLine(line, first_line) || Quoted(line);
    start += (dropped ? LineLength(line) : Fold(line, sink)) + 1;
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
