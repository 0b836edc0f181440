// A fixed-size key for "the same text", posted again or into several
// areas: what CROSSPOST counts and JUNKSIFT.DB keeps between runs.
//
// The key covers what the writer wrote and nothing a tosser, an editor or
// a quoting reply changes:
//   - dropped: kludge lines (^A...; PATH and the rest), an AREA: line as
//     the first line, SEEN-BY: lines, the tearline ("---" alone or
//     followed by a blank), the " * Origin:" line, and quoted lines: a line
//     whose first '>' follows at most four characters of initials after
//     optional leading blanks ("> ", " XY> ", "AB>> ");
//   - the rest is read in the message's character set and folded to upper
//     case (UnicodeUpper), so one text in CP866 and in UTF-8, or in other
//     case, gives one key;
//   - every run of blanks (spaces, tabs, no-break spaces, line ends) counts
//     as one blank, and blanks at the start and end none.
// So a reply that quotes a text and adds its own lines has another key
// than the text.  The key is a Digest64 of the kept text in folded UTF-8,
// blanks collapsed: keys stored by earlier runs stay valid.
//
// Pure: no file access.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "support/charset.h"

namespace js {

// Keys the texts of one character set.  Made once per set (it holds a
// table of the set's 256 bytes, and for UTF-8 one of its two-byte
// sequences); Key reads a body in one pass, hashing as it goes, and
// allocates nothing.  Safe to share between threads.
class TextKeyer {
 public:
  explicit TextKeyer(const CharsetCodec& codec);

  // The key of a message body (lines ended by CR or LF, as in a packet;
  // the zero bytes that end it do not count),
  // whose bytes are in the keyer's set; nothing when no text is left once
  // the lines above are dropped (an empty or all-quoted message matches
  // nothing).
  std::optional<uint64_t> Key(std::string_view body) const;

 private:
  // How Fold writes one byte of the set (every byte of an eight-bit set;
  // the ASCII bytes of UTF-8) or one valid two-byte UTF-8 sequence: the
  // folded character's UTF-8 bytes (bits 0 to 31, the first lowest; one
  // space for a blank), their count (bits 32 to 39; 0 for a blank), bits
  // for a blank (40) and a line end (41), and the bytes it writes where it
  // follows text (bits 48 to 55: its count, 1 for a blank).
  using Code = uint64_t;
  class Sink;

  // line: the body from a line's start on; the line ends at its first
  // CR or LF.
  // The folded character at line[*i], *i moved past it.
  template <bool kUtf8>
  char32_t NextFolded(std::string_view line, size_t* i) const;
  template <bool kUtf8>
  bool Quoted(std::string_view line) const;
  // Puts the line into sink; its length.
  template <bool kUtf8>
  size_t Fold(std::string_view line, Sink& sink) const;

  bool utf8_ = false;
  // Every byte 0x20 to 0x7F is itself folded to ASCII upper case, one
  // byte, and only the space among them a blank: Fold may take eight of
  // them at a time.
  bool ascii_ = false;
  // Only the byte '>' is read as '>' (for the quote check).
  bool gt_only_ = false;
  // The bytes that are blanks (of UTF-8: the ASCII ones), repeated to fill
  // three, where they are at most three: Fold may then take eight bytes
  // with no blank run among them through the table without a check
  // between them.
  std::optional<std::array<uint8_t, 3>> blanks_;
  std::array<char32_t, 256> folded_{};  // each byte's folded character
  std::array<Code, 256> bytes_{};
  // UTF-8: the codes of the two-byte sequences, by lead byte (0xC2 to
  // 0xDF) and then continuation byte, 64 each.
  std::vector<Code> pairs_;
};

// TextKeyer(codec).Key(body), for a single body.
std::optional<uint64_t> TextFingerprint(std::string_view body, const CharsetCodec& codec);

// True for a line in the FTN quote form (see above); chars decoded.
bool IsQuotedLine(std::u32string_view chars);

}  // namespace js
