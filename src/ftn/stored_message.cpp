/*
 * Builds the parts of a stored netmail message and claims a file for it. The encoders lay a header
 * out at fixed offsets and form the MSGID line, while the naming functions map numbers to file
 * names and back. CreateStoredMessage picks a number from a directory listing but lets the
 * exclusive create decide, so a file that appears between the two steps is passed over. The only
 * state kept between calls is the generator inside a digit source.
 */
#include "ftn/stored_message.h"

#include <random>
#include <unordered_set>
#include <vector>

#include "support/clock.h"
#include "support/number_text.h"

namespace js {

namespace {

// Puts text and a NUL into field[0..size): the text is cut at its own
// first NUL and to size - 1 characters, so the NUL always fits.
void PutText(uint8_t* field, size_t size, std::string_view text) {
  // size must be at least 1, since size - 1 is unsigned. Bytes behind the NUL are not touched, so
  // the caller hands in a field that is already zero.
  size_t n = text.find('\0');
  if (n == std::string_view::npos) n = text.size();
  if (n > size - 1) n = size - 1;
  for (size_t i = 0; i < n; ++i) field[i] = static_cast<uint8_t>(text[i]);
  field[n] = 0;
}

// Low byte first whatever the byte order of the host: 0x0102 is stored as 02 01.
void PutWord(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>(value >> 8);
}

std::string DirOrCurrent(Host& host, const std::string& dir) {
  return dir.empty() ? host.CurrentDir() : dir;
}

// The numbers the "*.msg" files of dir stand for.
std::vector<uint16_t> NumbersInUse(Host& host, const std::string& dir) {
  std::vector<DirEntry> entries;
  std::vector<uint16_t> numbers;
  // A failed search counts as no numbers in use, so a missing directory shows up only when
  // CreateStoredMessage tries to create the file.
  if (!host.FindFiles(DirOrCurrent(host, dir), "*.MSG", kAttrArchive, &entries).ok()) {
    return numbers;
  }
  numbers.reserve(entries.size());
  for (const DirEntry& e : entries) numbers.push_back(MessageNumberOfName(e.name));
  return numbers;
}

}  // namespace

std::array<uint8_t, kStoredHeaderSize> EncodeStoredHeader(const StoredMessageHeader& header) {
  std::array<uint8_t, kStoredHeaderSize> b{};
  PutText(&b[0], 36, header.from_user_name);
  PutText(&b[36], 36, header.to_user_name);
  PutText(&b[72], 72, header.subject);
  PutText(&b[144], 20, header.date_time);
  // timesRead (164), cost (170), fill (176-183), replyTo (184) and
  // nextReply (188) stay zero.
  PutWord(&b[166], header.dest_node);
  PutWord(&b[168], header.orig_node);
  // The nets stand origin first, while the two nodes before them stand destination first.
  PutWord(&b[172], header.orig_net);
  PutWord(&b[174], header.dest_net);
  PutWord(&b[186], header.attribute);
  return b;
}

uint16_t MessageNumberOfName(std::string_view name) {
  size_t dot = name.find('.');
  std::string_view head = dot == std::string_view::npos ? name : name.substr(0, dot + 1);
  // The mask folds larger numbers into the 16-bit range: 65537.msg counts as 1.
  return static_cast<uint16_t>(static_cast<uint32_t>(TextToNumber(head)) & 0xFFFF);
}

std::string StoredMessageName(uint32_t number) {
  return NumberText(static_cast<int32_t>(number)) + ".msg";
}

uint32_t NextMessageNumber(Host& host, const std::string& dir) {
  uint32_t highest = 0;
  for (uint16_t n : NumbersInUse(host, dir)) {
    if (n > highest) highest = n;
  }
  return highest + 1;
}

std::string OwnAddressText(const FtnAddress& own) {
  return NumberText(own.zone) + ":" + NumberText(own.net) + "/" + NumberText(own.node);
}

// The generator lives in the returned function and moves on with each call; a copy of that
// function repeats the digits from the point of the copy.
HexDigitSource SeededHexDigits(uint32_t seed) {
  // mt19937 is defined exactly by the standard, so a seed gives the same
  // digits everywhere; the top four bits of each draw are uniform.
  return [gen = std::mt19937(seed)]() mutable { return static_cast<unsigned>(gen() >> 28); };
}

uint32_t MsgIdSeed(const LocalTime& now, uint32_t number) {
  // 372 is 12 times 31, so each calendar day gets its own value: 5 March 2024 gives 752928 + 93 +
  // 5 = 753026.
  uint32_t date = static_cast<uint32_t>(now.year * 372 + now.month * 31 + now.day);
  uint32_t seed = static_cast<uint32_t>(Centiseconds(now));
  // Multiplying by an odd constant modulo 2^32 keeps different dates different while spreading
  // them over the high bits.
  seed ^= date * 0x9E3779B1u;
  seed += number * 8640000u;  // one day of hundredths apart per number
  return seed;
}

std::string MsgIdLine(const FtnAddress& own, const HexDigitSource& digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string line = "\x01" "MSGID: ";
  line += OwnAddressText(own);
  if (own.point != 0) {
    line += '.';
    line += NumberText(own.point);
  }
  line += ' ';
  for (int i = 0; i < 8; ++i) line += kHex[digits() & 0xF];
  line += '\r';
  return line;
}

std::string WithoutNul(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\0') c = ' ';
  }
  return out;
}

CreateMessageResult CreateStoredMessage(Host& host, const std::string& dir,
                                        NewStoredMessage* out) {
  std::vector<uint16_t> numbers = NumbersInUse(host, dir);
  std::unordered_set<uint32_t> in_use(numbers.begin(), numbers.end());
  uint32_t highest = 0;
  for (uint16_t n : numbers) {
    if (n > highest) highest = n;
  }
  uint32_t first = highest + 1;
  // With 65535 in use, first would be 65536, so the search starts at 1.
  if (first > kMaxMessageNumber) first = 1;
  // Every number from first to 65535, then from 1 up to first - 1.
  uint32_t number = first;
  for (uint32_t tried = 0; tried < kMaxMessageNumber; ++tried) {
    // A listed 17.MSG has to block 17 here: on a case-sensitive file system the exclusive create
    // of 17.msg would succeed beside it.
    if (in_use.count(number) == 0) {
      std::string path = dir + StoredMessageName(number);
      std::unique_ptr<File> file;
      Status st = host.OpenFile(path, OpenMode::kCreateNew, &file);
      if (st.ok()) {
        out->file = std::move(file);
        out->path = path;
        out->number = number;
        return CreateMessageResult::kCreated;
      }
      // Only a name that is already taken moves the search on; another failure ends it at once
      // instead of being repeated for up to 65535 numbers.
      if (!st.IsFileExists()) {
        out->failure = st;
        return CreateMessageResult::kCannotCreate;
      }
    }
    number = number == kMaxMessageNumber ? 1 : number + 1;
  }
  return CreateMessageResult::kNoFreeNumber;
}

std::string NoFreeNumberLine(const std::string& dir) {
  return "! No free message number left in " + dir;
}

}  // namespace js
