// Text and number routines.  Every routine is pure string work; see
// text.h for the contracts.
#include "support/text.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace js {

namespace {

constexpr char kThousandsSeparator = '.';
constexpr int kNumberWork = 20;   // work text of the aligned number routines
constexpr int kZeroPadWork = 11;  // work text of ZeroPadNumber
constexpr size_t kMaxWord = 80;
constexpr int kMaxRepeat = 132;

// A NUL byte counts as a delimiter too, so FileNamePart stops at one and AddSlash adds nothing
// after one. DirPathWithSlash makes its own test, without NUL.
bool IsPathDelimiter(char c) { return c == '/' || c == ':' || c == '\0'; }

// The plain decimal text; 64-bit arithmetic so the most negative value has
// its digits too.
std::string PlainNumber(int32_t value) { return std::to_string(static_cast<int64_t>(value)); }

// "?" and the last width-1 characters when text is longer than width.
std::string FitOverflow(std::string text, int width) {
  // Leaving here for width 0 keeps width - 1 below from going negative and becoming a huge size_t.
  if (width <= 0) return {};
  if (text.size() > static_cast<size_t>(width)) {
    // "12345" in width 4 becomes "?345"; in width 1 the substr starts at the end and only "?" is
    // left.
    text = "?" + text.substr(text.size() - static_cast<size_t>(width - 1));
  }
  return text;
}

int ClampWidth(int width, int most) { return std::clamp(width, 0, most); }

}  // namespace

std::string Cut(std::string_view text, size_t n) {
  return std::string(text.substr(0, std::min(n, text.size())));
}

std::string NumberText(int32_t value) { return PlainNumber(value); }

std::string RightAlignNumber(int32_t value, int width) {
  width = ClampWidth(width, kNumberWork);
  // Overflow is settled before padding, because PadLeft never shortens: -5 in width 4 gives "
  // -5", 12345 gives "?345".
  return PadLeft(FitOverflow(PlainNumber(value), width), width);
}

std::string ZeroPadNumber(int32_t value, int width) {
  width = ClampWidth(width, kZeroPadWork);
  std::string digits = PlainNumber(value);
  bool negative = value < 0;
  // The digits are handled without their sign, which is put back at the end: -5 in width 3 has
  // digits "5", wants 2 of them, and becomes "-05".
  if (negative) digits.erase(0, 1);
  // Zeros go between the sign and the digits ("-05"), never before a sign.
  size_t want = static_cast<size_t>(width) - (negative ? 1 : 0);
  // For a negative value with width 0, want wraps round to the largest size_t; the width test
  // keeps that from being used as a count of zeros.
  if (width > 0 && digits.size() < want) digits.insert(0, want - digits.size(), '0');
  return FitOverflow((negative ? "-" : "") + digits, width);
}

std::string GroupedNumber(int32_t value, int width) {
  width = ClampWidth(width, kNumberWork);
  std::string digits = PlainNumber(value);
  bool negative = value < 0;
  if (negative) digits.erase(0, 1);
  // Separators go in front of the last 3, 7, 11 and 15 characters, each
  // test on the length as it stands after the previous insertion; for up
  // to ten digits this separates groups of three from the right.  Only
  // the digits are grouped, so a sign never gets a separator after it.
  for (size_t mark : {3u, 7u, 11u, 15u}) {
    // The marks allow for the separators already in: 1234567 becomes "1234.567" at mark 3, is then
    // 8 long, and becomes "1.234.567" at mark 7. At 9 characters it is too short for mark 11.
    if (digits.size() > mark) digits.insert(digits.size() - mark, 1, kThousandsSeparator);
  }
  if (negative) digits.insert(0, 1, '-');
  // Separators and sign count towards the width, so 1234567 in width 6 is cut to "?4.567".
  return PadLeft(FitOverflow(digits, width), width);
}

// Text after the leading run is ignored, so "12abc" gives 12. Blanks are not skipped, so " 5" has
// an empty run and gives 0.
int32_t TextToNumber(std::string_view text) {
  size_t run = 0;
  while (run < text.size() && ((text[run] >= '0' && text[run] <= '9') || text[run] == '-')) ++run;
  std::string_view s = text.substr(0, run);
  bool negative = false;
  if (!s.empty() && s[0] == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  // Reached with nothing left both when there was no run and when the run was a lone "-".
  if (s.empty()) return 0;
  int64_t magnitude = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;  // a minus sign inside the number
    magnitude = magnitude * 10 + (c - '0');
    // The bound is one above INT32_MAX so that -2147483648 still gets through. Testing after each
    // digit also keeps magnitude from overflowing, however long the run is.
    if (magnitude > 2147483648LL) return 0;
  }
  int64_t v = negative ? -magnitude : magnitude;
  // Turns away 2147483648 without a minus sign, which the bound in the loop let pass.
  if (v > INT32_MAX || v < INT32_MIN) return 0;
  return static_cast<int32_t>(v);
}

std::string PadLeft(std::string_view text, int width) {
  std::string out(text);
  // A text already as wide as width, or wider, comes back whole; callers that need an exact width
  // must cut it first, as the number routines do with FitOverflow.
  if (width > 0 && out.size() < static_cast<size_t>(width)) {
    out.insert(0, static_cast<size_t>(width) - out.size(), ' ');
  }
  return out;
}

std::string PadRight(std::string_view text, int width) {
  std::string out(text);
  if (width > 0 && out.size() < static_cast<size_t>(width)) out.resize(static_cast<size_t>(width), ' ');
  return out;
}

std::string CentreText(std::string_view text, int column) {
  int half = (static_cast<int>(text.size()) + 1) / 2;
  // "abcd" with column 10 has half 2 and gets 7 blanks, so it stands in columns 8 to 11. When
  // column is too small for any blanks, the text starts at once.
  int blanks = column - 1 - half;
  std::string out;
  if (blanks > 0) out.assign(static_cast<size_t>(blanks), ' ');
  out.append(text);
  return out;
}

std::string RepeatChar(char c, int count) {
  // The clamp comes before the cast, so a negative count gives an empty text and not an enormous
  // one.
  return std::string(static_cast<size_t>(ClampWidth(count, kMaxRepeat)), c);
}

std::string CutWithMarker(std::string_view text, int width, char marker) {
  if (width <= 0) return {};
  if (text.size() <= static_cast<size_t>(width)) return std::string(text);
  // One place is kept for the marker: "abcdef" in width 4 gives "abc" and the marker, and width 1
  // gives the marker alone.
  std::string out(text.substr(0, static_cast<size_t>(width - 1)));
  out.push_back(marker);
  return out;
}

std::string TrimLeft(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return std::string(text.substr(i));
}

std::string TrimRight(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return std::string(text.substr(0, n));
}

CharSet MakeCharSet(std::string_view members) {
  CharSet set;
  // Plain char may be signed; without the cast a code from 128 up would become a huge index, and
  // bitset::set would throw. The lookups in StripChars and ReplaceChars cast for the same reason.
  for (char c : members) set.set(static_cast<unsigned char>(c));
  return set;
}

std::string StripChars(std::string_view text, const CharSet& set) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (!set.test(static_cast<unsigned char>(c))) out.push_back(c);
  }
  return out;
}

std::string ReplaceChars(std::string_view text, const CharSet& set, char replacement) {
  std::string out(text);
  for (char& c : out) {
    if (set.test(static_cast<unsigned char>(c))) c = replacement;
  }
  return out;
}

namespace {

bool IsControlChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 32 || u == 127;
}

}  // namespace

std::string OneLineText(std::string_view text, char shown_as, char kludge_shown_as) {
  std::string out(text);
  for (char& c : out) {
    // Byte 1 is itself a control character, so it must be tested before the general case, or it
    // would become shown_as.
    if (c == '\x01') c = kludge_shown_as;
    else if (IsControlChar(c)) c = shown_as;
  }
  return out;
}

std::string MailFieldText(std::string_view text) { return OneLineText(text, ' ', '@'); }

bool HasControlChar(std::string_view text) {
  for (char c : text)
    if (IsControlChar(c)) return true;
  return false;
}

namespace {

// Finds word n (1 or more): *start is its 0-based offset and *length its
// length; false when the text has fewer than n words.
bool FindWord(std::string_view text, int n, size_t* start, size_t* length) {
  if (n <= 0) return false;
  size_t p = 0;
  size_t word_start = 0;
  for (int i = 0; i < n; ++i) {
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    word_start = p;
    while (p < text.size() && text[p] != ' ') ++p;
  }
  // Once the text is used up, further rounds leave p and word_start equal, so an n past the last
  // word ends here, as does a text of blanks only.
  if (p == word_start) return false;
  *start = word_start;
  *length = p - word_start;
  return true;
}

}  // namespace

std::string WordAt(std::string_view text, int n) {
  size_t start = 0, length = 0;
  if (!FindWord(text, n, &start, &length)) return {};
  // The cut applies only to the returned copy; DeleteWord uses the same search but removes the
  // word at its full length.
  return std::string(text.substr(start, std::min(length, kMaxWord)));
}

std::string DeleteWord(std::string_view text, int n) {
  std::string out(text);
  size_t start = 0, length = 0;
  // The blanks on both sides stay: deleting word 2 of "a b c" leaves two blanks between "a" and
  // "c". Without such a word the text comes back unchanged.
  if (FindWord(text, n, &start, &length)) out.erase(start, length);
  return out;
}

size_t EditDistance(std::string_view a, std::string_view b) {
  // Rows i-2, i-1 and i of the table d[i][j] = distance of a[0..i), b[0..j).
  std::vector<size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  // Row 0: making the first j characters of b from nothing takes j insertions.
  for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + change});
      // The last two characters of both prefixes are each other's swap, so the cost is one more
      // than the entry two rows up and two columns back. "ab" to "ba" thus costs 1, not 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    // The two swaps move each row up by one without copying: before gets row i-1, previous gets
    // row i, and current gets the oldest row, which the next round overwrites.
    before.swap(previous);
    previous.swap(current);
  }
  // The swaps have left the last finished row in previous. With an empty a it is still row 0,
  // giving b.size().
  return previous[b.size()];
}

std::string FileNamePart(std::string_view path) {
  // Scans back from the end, so a path ending in a delimiter gives an empty name and one without
  // any delimiter comes back whole.
  size_t i = path.size();
  while (i > 0 && !IsPathDelimiter(path[i - 1])) --i;
  return std::string(path.substr(i));
}

std::string AddSlash(std::string_view path) {
  std::string out(path);
  // An empty path stays empty; a slash added to it would name the root directory.
  if (!out.empty() && !IsPathDelimiter(out.back())) out.push_back('/');
  return out;
}

std::string DirPathWithSlash(std::string_view path) {
  // Blanks inside the path go as well as those at its ends: "my dir" becomes "mydir/".
  std::string out = StripChars(path, MakeCharSet(" "));
  if (!out.empty() && out.back() != '/' && out.back() != ':') out.push_back('/');
  return out;
}

std::string StripTrailingSlash(std::string_view path) {
  std::string out(path);
  // One slash at most is removed, so "a//" becomes "a/".
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string ExpandEnvVars(std::string_view text, const EnvLookup& lookup) {
  std::string s(text);
  // A reference needs at least "%X%".
  if (s.find('%') == std::string::npos || s.size() < 3) return s;
  size_t i = 0;  // 0-based scan position
  while (i + 1 < s.size()) {
    size_t k = s.find('%', i);
    // A "%" that is the last character cannot open a reference.
    if (k == std::string::npos || k + 1 >= s.size()) break;
    size_t m = k + 1;
    while (m + 1 < s.size() && s[m] != ' ' && s[m] != '%') ++m;
    // The scan for m stops at the last character at the latest, so s[m] is always inside the text.
    if (s[m] == ' ') {
      // Going on after the blank lets a later "%" open a reference: in "50% of %X%" the first one
      // is passed over and X is still replaced.
      i = m + 1;
      continue;
    }
    if (s[m] != '%') break;  // no closing "%" before the end
    std::string value;
    // The value is cleared on failure in case lookup wrote to it before returning false. "%%" asks
    // lookup for the empty name.
    if (!lookup || !lookup(UpCaseText(s.substr(k + 1, m - k - 1)), &value)) value.clear();
    s.replace(k, m - k + 1, value);
    // Were the value scanned again, a variable holding its own reference, such as X set to "%X%",
    // would keep the loop running for ever.
    i = k + value.size();  // the inserted value is never scanned again
  }
  return s;
}

UpperCaseTable::UpperCaseTable() {
  static constexpr unsigned char kNational[38] = {
      128, 154, 69,  65,  142, 65,  143, 128,  // 128-135
      69,  69,  69,  73,  73,  73,  142, 143,  // 136-143
      144, 146, 146, 79,  153, 79,  85,  85,   // 144-151
      89,  153, 154, 157, 156, 157, 158, 159,  // 152-159
      65,  73,  79,  85,  165, 165,            // 160-165
  };
  // Every code starts as itself, so those that neither of the next two steps changes map to
  // themselves.
  for (int c = 0; c < 256; ++c) map_[c] = static_cast<unsigned char>(c);
  for (int c = 'a'; c <= 'z'; ++c) map_[c] = static_cast<unsigned char>(c - 32);
  std::memcpy(map_ + 128, kNational, sizeof kNational);
}

const UpperCaseTable& DefaultUpperCase() {
  // Built on the first call and then shared by every caller; C++ guarantees that concurrent first
  // calls construct it once.
  static const UpperCaseTable table;
  return table;
}

char UpCaseChar(char c) {
  return static_cast<char>(DefaultUpperCase().Map(static_cast<unsigned char>(c)));
}

std::string UpCaseText(std::string_view text) {
  const UpperCaseTable& table = DefaultUpperCase();
  std::string out(text);
  for (char& c : out) c = static_cast<char>(table.Map(static_cast<unsigned char>(c)));
  return out;
}

namespace {

template <typename Same>
uint16_t Search(const uint8_t* buffer, size_t length, const uint8_t* pattern,
                size_t pattern_length, size_t from, Same same) {
  // The length comparison must come before the subtraction, which would wrap round for a pattern
  // longer than the buffer. A start of exactly length - pattern_length still leaves one position
  // to try.
  if (pattern_length == 0 || pattern_length > length || from > length - pattern_length) {
    return kNotFound;
  }
  for (size_t at = from; at + pattern_length <= length; ++at) {
    size_t j = 0;
    while (j < pattern_length && same(buffer[at + j], pattern[j])) ++j;
    // Offset 0xFFFF would read as kNotFound, so 65534 is the highest offset that can be reported.
    if (j == pattern_length) return at < kNotFound ? static_cast<uint16_t>(at) : kNotFound;
  }
  return kNotFound;
}

bool SameByte(uint8_t a, uint8_t b) { return a == b; }

}  // namespace

uint16_t SearchBuffer(const uint8_t* buffer, size_t length, const uint8_t* pattern,
                      size_t pattern_length) {
  return Search(buffer, length, pattern, pattern_length, 0, SameByte);
}

uint16_t SearchBufferNoCase(const uint8_t* buffer, size_t length, const uint8_t* pattern,
                            size_t pattern_length) {
  const UpperCaseTable& table = DefaultUpperCase();
  // Both sides go through the table, so the pattern may be given in either case.
  return Search(buffer, length, pattern, pattern_length, 0,
                [&table](uint8_t a, uint8_t b) { return table.Map(a) == table.Map(b); });
}

uint16_t ReplaceAllInBuffer(uint8_t* buffer, size_t length, std::string_view pattern,
                            std::string_view replacement, size_t* new_length, size_t limit,
                            bool all) {
  const auto* pat = reinterpret_cast<const uint8_t*>(pattern.data());
  size_t len = length;
  *new_length = len;
  uint16_t result = kNotFound;
  uint16_t at = Search(buffer, len, pat, pattern.size(), 0, SameByte);
  while (at != kNotFound) {
    result = at;
    // Adding before subtracting keeps the sum from wrapping, since a match means that the pattern
    // is no longer than len.
    size_t grown = len + replacement.size() - pattern.size();
    if (grown > limit) return kNotFound;
    size_t tail = at + pattern.size();
    // The tail moves first, as a longer replacement would overwrite its start, and by memmove
    // because the ranges can overlap. For "b" to "xyz" in "abcd", "cd" moves from offset 2 to 4
    // and "xyz" goes in at 1, giving "axyzcd".
    std::memmove(buffer + at + replacement.size(), buffer + tail, len - tail);
    std::memcpy(buffer + at, replacement.data(), replacement.size());
    len = grown;
    *new_length = len;
    if (!all) break;
    // Starting after the inserted bytes keeps "a" to "aa" from matching its own output again and
    // again until limit is reached.
    at = Search(buffer, len, pat, pattern.size(), at + replacement.size(), SameByte);
  }
  return result;
}

namespace {

// The key stream of the stored names: a linear congruential generator
// seeded with key, each byte mixed with add + index * step.
std::string ApplyNameCipher(std::string_view text, uint32_t key, uint16_t add, uint16_t step) {
  std::string out(text);
  uint32_t state = key;
  for (size_t i = 0; i < out.size(); ++i) {
    // The state moves on once per byte whatever the text holds, so the key byte at i depends only
    // on the parameters and i. The arithmetic relies on uint32_t wrapping.
    state = state * 1664525u + 1013904223u;
    auto mix = static_cast<uint32_t>(add + i * step);
    auto k = static_cast<uint8_t>((state >> 24) ^ mix);
    out[i] = static_cast<char>(static_cast<uint8_t>(out[i]) ^ k);
  }
  return out;
}

}  // namespace

std::string DecodeStoredName(std::string_view stored, uint32_t key, uint16_t add, uint16_t step) {
  // Encoding and decoding are the same call: XOR with the same key stream a second time restores
  // each byte.
  return ApplyNameCipher(stored, key, add, step);
}

std::string EncodeStoredName(std::string_view plain, uint32_t key, uint16_t add, uint16_t step) {
  return ApplyNameCipher(plain, key, add, step);
}

}  // namespace js
