// Returning a removed netmail to its sender: a stored message (see
// driver/stored_message.h) from this system to the sender's node that
// quotes the message after the operator's explanation (JUNKSIFT.TXT).
#pragma once

#include <string>
#include <string_view>

#include "ftn/packed_message.h"
#include "ftn/stored_message.h"
#include "platform/host.h"
#include "run/run_record.h"
#include "run/run_settings.h"

namespace js {

// Answers a removed netmail to its sender with a stored message in the
// netmail directory (the current directory, the work directory, when none
// is configured), and logs "  Action       : Netmail was returned".  The
// file is made exclusively (never over an existing one); when the
// directory refuses it or no number is free, one "! " line is logged.  A
// failed write is a fatal stop, returned (CannotWriteStop in
// run/run_record.h); the cut-off message is removed first, what was written
// before stays.
// serial_digits gives the MSGID serial; left empty, it is drawn from a
// generator seeded from the clock and the message number.
FatalStop ReturnNetmail(Host& host, const RunSettings& settings, RunRecord& record,
                        const PackedMessage& message, const HexDigitSource& serial_digits = {});

// "! Cannot write netmail in DIR: <reason>" for a message the directory
// refused (status 4); nothing when the run already said that NETMAIL
// names no directory.
void NetmailNotWritten(const RunSettings& settings, RunRecord& record, const std::string& dir,
                       const Status& failure);

// The pieces of the returned message that come from the removed one.
// text is the removed message's text (its own zero byte(s) included).
// Copied kludge text never reaches past its line: it is cut at the first
// CR, LF or NUL.  Every field copied from the removed message (names,
// subject, date, kludge values) goes through MailFieldText, so it can
// never start a line or a kludge of the returned message.

// Byte 1, "INTL ", the origin address of the text's first INTL kludge (the
// part after its first blank, taken from at most 70 characters), a blank,
// own's "zone:net/node", CR.  Empty without an INTL kludge.
std::string ReturnIntlLine(std::string_view text, const FtnAddress& own);

// Byte 1, "TOPT ", at most five characters of the text's first FMPT
// kludge, CR.  Empty without an FMPT kludge.
std::string ReturnToptLine(std::string_view text);

// The text as quoted: every byte 1 shown as "@", every NUL as a blank.
std::string QuotedText(std::string_view text);

// The body of the returned message from the MSGID line on, without the
// final NUL: kludges, operator's text lines (each already ended by CR),
// the quoted head lines and text, and the tear line.  headers_only
// (RETURNHEADERS): the head lines and the first ten text lines only
// (ftn/header_quote.h).
std::string ReturnBody(const PackedMessage& message, const FtnAddress& own,
                       const std::string& msgid_line, const std::string& operator_text,
                       bool headers_only = false);

}  // namespace js
