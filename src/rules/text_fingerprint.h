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
  // One byte of the set (every byte of an eight-bit set; the ASCII bytes
  // of UTF-8) as Fold writes it: its folded character in UTF-8 (at most
  // three bytes), or a blank written as one space.
  struct FoldedByte {
    char utf8[4] = {};
    uint8_t size = 0;  // bytes of utf8; 0 for a blank
    bool blank = false;
    bool line_end = false;  // CR or LF
  };
  // A valid two-byte UTF-8 sequence, folded: again two bytes, or a blank.
  struct FoldedPair {
    char utf8[2] = {};
    bool blank = false;
  };
  class Sink;

  // line: the body from a line's start on; the line ends at its first
  // CR or LF.
  // The folded character at line[*i], *i moved past it.
  char32_t NextFolded(std::string_view line, size_t* i) const;
  bool Quoted(std::string_view line) const;
  // Puts the line into sink; its length.
  template <bool kUtf8>
  size_t Fold(std::string_view line, Sink& sink) const;

  bool utf8_ = false;
  // Every byte 0x20 to 0x7F is itself folded to ASCII upper case, one
  // byte, and only the space among them a blank: Fold may take eight of
  // them at a time.
  bool ascii_ = false;
  std::array<char32_t, 256> folded_{};  // each byte's folded character
  std::array<FoldedByte, 256> bytes_{};
  // UTF-8: lead byte 0xC2 to 0xDF, then the continuation byte, 64 each.
  std::vector<FoldedPair> pairs_;
};

// TextKeyer(codec).Key(body), for a single body.
std::optional<uint64_t> TextFingerprint(std::string_view body, const CharsetCodec& codec);

// True for a line in the FTN quote form (see above); chars decoded.
bool IsQuotedLine(std::u32string_view chars);

}  // namespace js
