// Text and number routines shared by both programs.  Texts are byte
// strings (std::string holding CP437/CP866 bytes, never decoded); every
// routine takes its arguments by value or const reference and returns a
// new text, so no argument changes.  Positions in comments are 1-based
// character positions; buffer offsets are 0-based.  None of these routines
// touches a file or the console.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace js {

constexpr size_t kMaxText = 255;  // longest text the program keeps
constexpr uint16_t kNotFound = 0xFFFF;

// Cuts a text to at most n characters.
std::string Cut(std::string_view text, size_t n);

// Number texts.  A value too long for its width shows "?" followed by its
// last width-1 characters, so the result is always exactly width long.
// Widths are taken as 0 to 20 (ZeroPadNumber: 0 to 11); width 0 gives the
// empty text.  ZeroPadNumber puts the zeros after a minus sign ("-05"),
// GroupedNumber groups only the digits.
std::string NumberText(int32_t value);
std::string RightAlignNumber(int32_t value, int width);
std::string ZeroPadNumber(int32_t value, int width);
std::string GroupedNumber(int32_t value, int width);  // "1.234.567"

// The leading run of digits and "-" as a signed 32-bit number; 0 when
// there is none or it is no valid number in range.
int32_t TextToNumber(std::string_view text);

std::string PadLeft(std::string_view text, int width);
std::string PadRight(std::string_view text, int width);
std::string CentreText(std::string_view text, int column);
std::string RepeatChar(char c, int count);  // count capped at 132

// The text itself when it fits the width, else its first width-1
// characters and the marker.  The program's marker is a blank from the
// moment the configuration is read; before that it is code 16.
constexpr char kInitialOverflowMarker = '\x10';
std::string CutWithMarker(std::string_view text, int width, char marker = ' ');

std::string TrimLeft(std::string_view text);   // blanks only, not TAB
std::string TrimRight(std::string_view text);

using CharSet = std::bitset<256>;
CharSet MakeCharSet(std::string_view members);
std::string StripChars(std::string_view text, const CharSet& set);
std::string ReplaceChars(std::string_view text, const CharSet& set, char replacement);

// Text from outside (names found on disk, fields of mail) made fit to stand
// in one line of a log, report, script or message body: every control
// character (codes 0 to 31 and 127) becomes shown_as, except the byte 1
// that starts a kludge, which becomes kludge_shown_as.  The result has the
// same length and can neither end its line nor start a kludge.
std::string OneLineText(std::string_view text, char shown_as = '?', char kludge_shown_as = '?');
// A field of mail (name, subject, date, area, kludge) as it is copied into
// anything the program writes: controls become blanks, the byte 1 "@" (as
// in the quoted text of a returned message).
std::string MailFieldText(std::string_view text);
// True when the text holds a control character (see OneLineText).
bool HasControlChar(std::string_view text);

// Words are runs of characters up to the next blank; leading blanks and
// TABs are skipped, a TAB does not end a word.  WordAt cuts to 80.
std::string WordAt(std::string_view text, int n);
std::string DeleteWord(std::string_view text, int n);

// The fewest single-character insertions, deletions, substitutions and
// swaps of two neighbours that turn a into b (byte-wise).
size_t EditDistance(std::string_view a, std::string_view b);

// Path routines.  The path delimiters are "/" (the host separator), ":"
// and the empty end.  FileNamePart returns the whole name after the last
// delimiter: a host file name is never cut, since a cut name would name a
// different file.
std::string FileNamePart(std::string_view path);
std::string AddSlash(std::string_view path);           // AddBackslash
std::string DirPathWithSlash(std::string_view path);   // blanks removed, "/" ensured
std::string StripTrailingSlash(std::string_view path); // root "/" kept

// Replaces every %NAME% by the value that lookup gives (empty when unset).
// lookup receives the upper-cased name and returns false when it is unset.
// A "%" followed by a blank before the next "%" starts no reference; a "%"
// without a closing one leaves the rest of the text as it is.  Inserted
// values are not scanned again.  The result is not cut (it names a path).
using EnvLookup = std::function<bool(const std::string& name, std::string* value)>;
std::string ExpandEnvVars(std::string_view text, const EnvLookup& lookup);

// Upper-casing through the program's table: a-z, and codes 128-165
// through the national table (CP437 defaults).
class UpperCaseTable {
 public:
  UpperCaseTable();  // the default values
  unsigned char Map(unsigned char c) const { return map_[c]; }
  const unsigned char* data() const { return map_; }

 private:
  unsigned char map_[256];
};
const UpperCaseTable& DefaultUpperCase();
char UpCaseChar(char c);
std::string UpCaseText(std::string_view text);

// Buffer search.  Offsets are 0-based; kNotFound for an empty pattern, a
// pattern longer than the buffer, or no match.  Buffers are at most 65,535
// bytes (a match at an offset beyond that counts as none).
uint16_t SearchBuffer(const uint8_t* buffer, size_t length,
                      const uint8_t* pattern, size_t pattern_length);
uint16_t SearchBufferNoCase(const uint8_t* buffer, size_t length,
                            const uint8_t* pattern, size_t pattern_length);
// Replaces occurrences in place; *new_length receives the length after the
// replacements; stops (result kNotFound) when a replacement would pass
// limit, keeping the replacements made before.  Returns the offset of the
// last replacement made, kNotFound when there was none.  The buffer must
// hold at least max(length, limit) bytes.  Searching goes on right after
// each inserted replacement.
uint16_t ReplaceAllInBuffer(uint8_t* buffer, size_t length,
                            std::string_view pattern, std::string_view replacement,
                            size_t* new_length, size_t limit, bool all);

// Decodes one of the built-in enciphered names; the result has the length
// of the stored text.  EncodeStoredName is its inverse with the same three
// values: it makes the stored constants.
std::string DecodeStoredName(std::string_view stored, uint32_t key,
                             uint16_t add, uint16_t step);
std::string EncodeStoredName(std::string_view plain, uint32_t key,
                             uint16_t add, uint16_t step);

}  // namespace js
