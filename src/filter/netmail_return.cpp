/*
 * Turns a removed netmail into a reply file. ReturnNetmail has CreateStoredMessage make the file
 * first, because the number it yields goes into the seed of the MSGID serial, then joins encoded
 * header, MSGID line, ReturnBody's text and a NUL in one buffer for a single write. ReturnBody
 * derives the reply's routing lines from the removed message's own kludges, which KludgeValue
 * looks up. A refused file is logged and gives an empty stop, while a failed write or close gives
 * a fatal one.
 */
#include "filter/netmail_return.h"

#include <string>

#include "ftn/header_quote.h"
#include "rules/return_guard.h"
#include "support/clock.h"
#include "support/control_chars.h"
#include "support/number_text.h"
#include "support/text_lines.h"

namespace js {

namespace {

constexpr std::string_view kIntlMark = "\x01" "INTL ";
// The literal is in two parts because a hex escape takes in every hex digit behind it: "\x01FMPT "
// would start with the single byte 0x1F, followed by "MPT ".
constexpr std::string_view kFmptMark = "\x01" "FMPT ";
constexpr size_t kIntlTake = 70;
constexpr size_t kFmptTake = 5;

// At most max bytes of text behind the first occurrence of mark, cut at the
// end of that line (CR, LF or a NUL).  False when mark does not occur.
bool KludgeValue(std::string_view text, std::string_view mark, size_t max,
                 std::string* value) {
  size_t at = text.find(mark);
  if (at == std::string_view::npos) return false;
  // The length limit applies before the line end is looked for, so a longer value is cut short,
  // not refused.
  std::string_view rest = text.substr(at + mark.size()).substr(0, max);
  // The length 3 is given because the set holds a NUL, at which a plain literal would end. Without
  // a line end, npos keeps the whole rest.
  size_t end = rest.find_first_of(std::string_view("\r\n\0", 3));
  *value = MailFieldText(rest.substr(0, end));
  return true;
}

// JUNKSIFT.TXT's lines, each cut to 255 characters and ended by a CR;
// nothing when the file cannot be opened.
std::string OperatorText(Host& host, const std::string& path) {
  std::string out;
  std::unique_ptr<File> file;
  if (path.empty() || !host.OpenFile(path, OpenMode::kReadOnly, &file).ok()) return out;
  TextLineReader reader(*file);
  std::string line;
  while (reader.Next(&line)) out += WithoutNul(line) + "\r";
  return out;
}

}  // namespace

void NetmailNotWritten(const RunSettings& settings, RunRecord& record, const std::string& dir,
                       const Status& failure) {
  // With no directory configured the caller passes the current one, which differs from the empty
  // setting, so that failure is still logged.
  if (settings.netmail_dir_missing && dir == settings.config.netmail_dir)
    return;  // said at start-up
  record.MailLeft("! Cannot write netmail in " + dir + ": " + ReasonText(failure));
}

std::string ReturnIntlLine(std::string_view text, const FtnAddress& own) {
  std::string value;
  if (!KludgeValue(text, kIntlMark, kIntlTake, &value)) return "";
  size_t blank = value.find(' ');
  // The destination stands first in an INTL value and the origin second, so dropping the first
  // word leaves the sender. "2:5/6 1:2/3" becomes "1:2/3", and with own address 2:5/6 the reply
  // says "INTL 1:2/3 2:5/6". A value without a blank stays whole.
  if (blank != std::string::npos) value.erase(0, blank + 1);
  return "\x01" "INTL " + value + " " + OwnAddressText(own) + "\r";
}

std::string ReturnToptLine(std::string_view text) {
  std::string value;
  if (!KludgeValue(text, kFmptMark, kFmptTake, &value)) return "";
  // The sender's point becomes the point the reply goes to: "FMPT 12" turns into "TOPT 12".
  return "\x01" "TOPT " + value + "\r";
}

std::string QuotedText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Each byte is replaced by one byte and CRs stay, so length and line breaks are kept. A NUL
    // left in would end the stored text early.
    if (c == '\x01') c = '@';
    else if (c == '\0') c = ' ';
  }
  return out;
}

std::string ReturnBody(const PackedMessage& message, const FtnAddress& own,
                       const std::string& msgid_line, const std::string& operator_text,
                       bool headers_only) {
  std::string body = msgid_line;
  body += ReturnIntlLine(message.text, own);
  // The INTL line carries no point, so a point system names its own here; 0 means the node itself.
  if (own.point != 0) body += "\x01" "FMPT " + NumberText(own.point) + "\r";
  body += ReturnToptLine(message.text);
  body += operator_text;
  if (headers_only) {
    body += HeaderOnlyQuote(message);
    body += "\r--- Junksift 1.5\r";
    return body;
  }
  // The sender chose these fields: a CR or byte 1 in them must not start
  // a kludge line that routes our message.
  body += "Date   : " + MailFieldText(message.DateFieldText()) + "\r";
  body += "From   : " + MailFieldText(message.from_name) + "\r";
  body += "To     : " + MailFieldText(message.to_name) + "\r";
  body += "Subject: " + MailFieldText(message.subject) + "\r\r";
  body += QuotedText(message.text);
  body += "\r--- Junksift 1.5\r";
  return body;
}

FatalStop ReturnNetmail(Host& host, const RunSettings& settings, RunRecord& record,
                        const PackedMessage& message, const HexDigitSource& serial_digits) {
  const Configuration& config = settings.config;
  std::string dir = config.netmail_dir.empty() ? host.CurrentDir() : config.netmail_dir;

  NewStoredMessage stored;
  // From a kCreated result on, the file exists on disk, so a later failure has to delete it.
  switch (CreateStoredMessage(host, dir, &stored)) {
    case CreateMessageResult::kCreated:
      break;
    case CreateMessageResult::kCannotCreate:
      NetmailNotWritten(settings, record, dir, stored.failure);
      return {};
    case CreateMessageResult::kNoFreeNumber:
      record.MailLeft(NoFreeNumberLine(dir));
      return {};
  }

  const FtnAddress& own = config.own_address;
  LocalTime now = host.Now();
  StoredMessageHeader header;
  header.from_user_name = config.from_name;
  header.to_user_name = MailFieldText(message.from_name);
  header.subject = std::string(kReturnSubject);
  header.date_time = StoredDateTime(now);
  // Origin and destination change places: the packed message's origin node and net are where the
  // reply goes.
  header.dest_node = message.header.orig_node;
  header.dest_net = message.header.orig_net;
  header.orig_node = own.node;
  header.orig_net = own.net;
  header.attribute = kMsgPrivate | kMsgLocal;
  auto head = EncodeStoredHeader(header);

  std::string msgid = MsgIdLine(
      own, serial_digits ? serial_digits : SeededHexDigits(MsgIdSeed(now, stored.number)));
  std::string bytes(head.begin(), head.end());
  bytes += ReturnBody(message, own, msgid, OperatorText(host, settings.return_text),
                      config.return_headers);
  // The NUL ends the message text and is counted in the size written below.
  bytes.push_back('\0');

  Status st = stored.file->Write(bytes.data(), bytes.size());
  // Close is checked too, since a write error may show only there.
  if (st.ok()) st = stored.file->Close();
  if (!st.ok()) {
    // A cut-off message must not be sent on.
    stored.file.reset();
    (void)host.DeleteFile(stored.path);
    // st still holds the write or close failure, because the result of the delete is dropped.
    return CannotWriteStop(record.output, st, "ReturnNetmail", stored.path);
  }
  record.output.LogLine(false, "  Action       : Netmail was returned");
  return {};
}

}  // namespace js
