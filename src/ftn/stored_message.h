// Stored netmail messages: one file "N.msg" per message in a netmail
// directory, in the FTS-0001 layout that mail readers and tossers read:
// a 190-byte header, then the body, a run of lines that each end in a CR
// alone (kludge lines begin with the byte 1), closed by one NUL byte.
// All numbers are little-endian.  The file is named with a lower-case
// ".msg" because Linux mail software reads only that form; existing
// files are counted in either case.
//
// The operator's report and the returned netmail are both written here.
// A message file is only ever created exclusively: an existing file is
// never replaced, whatever its number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "config/config.h"
#include "platform/host.h"

namespace js {

constexpr size_t kStoredHeaderSize = 190;
constexpr uint16_t kMsgPrivate = 0x0001;
constexpr uint16_t kMsgLocal = 0x0100;
constexpr uint32_t kMaxMessageNumber = 65535;

// The header fields this program fills; every other field is zero (also
// the eight fill bytes: zones and points travel in kludge lines only).
struct StoredMessageHeader {
  std::string from_user_name;  // at most 35 characters are stored
  std::string to_user_name;    // at most 35
  std::string subject;         // at most 71
  std::string date_time;       // StoredDateTime: 19 characters and a NUL
  uint16_t dest_node = 0;
  uint16_t orig_node = 0;
  uint16_t orig_net = 0;
  uint16_t dest_net = 0;
  uint16_t attribute = 0;
};

// The 190 header bytes: each text field gets its text (cut to leave room)
// and a NUL, the rest of the field zero; a text is also cut at a NUL of
// its own.  Offsets: from 0, to 36, subject 72, date 144, timesRead 164,
// destNode 166, origNode 168, cost 170, origNet 172, destNet 174,
// fill 176-183, replyTo 184, attribute 186, nextReply 188.
std::array<uint8_t, kStoredHeaderSize> EncodeStoredHeader(const StoredMessageHeader& header);

// The number a file name stands for: the name up to and including its
// first "." through TextToNumber, low 16 bits kept.  0 for a name that
// does not begin with a digit.
uint16_t MessageNumberOfName(std::string_view name);

// "17.msg".
std::string StoredMessageName(uint32_t number);

// One more than the highest message number of the "*.msg" files (either
// case) in dir, which is a directory path ending in "/" or empty for the
// current directory.  1 for an empty or missing directory; 65536 when
// 65535 is in use (no such file can be made: see CreateStoredMessage).
uint32_t NextMessageNumber(Host& host, const std::string& dir);

// "zone:net/node" of the address, in decimal; no point, no domain.
std::string OwnAddressText(const FtnAddress& own);

// The source of a MSGID serial: each call gives one digit 0 to 15.
using HexDigitSource = std::function<unsigned()>;

// Reproducible digits from a generator seeded with seed.
HexDigitSource SeededHexDigits(uint32_t seed);

// The seed for the serial of a message written at `now` as number
// `number`: the time of day, mixed with the date and the message number so
// that two messages written within one hundredth of a second (a run
// returning several netmails) never share a serial.
uint32_t MsgIdSeed(const LocalTime& now, uint32_t number);

// Byte 1, "MSGID: ", zone:net/node (".point" when the point is not 0), a
// blank, eight lower-case hex digits drawn from digits, CR.
std::string MsgIdLine(const FtnAddress& own, const HexDigitSource& digits);

// A body piece with every NUL byte made a blank, so that the only zero
// byte of a body is its final one.
std::string WithoutNul(std::string_view text);

// A message file made by CreateStoredMessage, open for writing.
struct NewStoredMessage {
  std::unique_ptr<File> file;
  std::string path;     // dir + "N.msg"
  uint32_t number = 0;  // 1 to 65535
  Status failure;       // why the directory refused it (kCannotCreate)
};

enum class CreateMessageResult {
  kCreated,
  kCannotCreate,  // the directory refused the file (missing, read-only ...)
  kNoFreeNumber,  // every number from 1 to 65535 is in use
};

// Creates a new message file in dir ("" = the current directory)
// exclusively.  The first number tried is NextMessageNumber; numbers that
// an existing "*.msg" file of either case already stands for, and names
// that exist by the time of the create, are passed over for the next
// number; past 65535 the search goes on from 1 for a gap.  On kCreated
// *out holds the open file; otherwise *out is left empty and nothing was
// made.
CreateMessageResult CreateStoredMessage(Host& host, const std::string& dir,
                                        NewStoredMessage* out);

// The log line written when no number is free in dir.
std::string NoFreeNumberLine(const std::string& dir);

}  // namespace js
