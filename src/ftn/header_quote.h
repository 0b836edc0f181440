// The short quote of a removed message for a returned netmail: its head
// lines and only the first lines of its text, so a return never carries
// the bulk of what it answers.  Pure: no file or console access.
#pragma once

#include <cstddef>
#include <string>

#include "ftn/packed_message.h"

namespace js {

constexpr size_t kQuotedTextLines = 10;

// "Date   : ", "From   : ", "To     : " and "Subject: " lines, an empty
// line, then the first max_lines lines of the text (up to its first zero
// byte; lines end at CR, a LF after it or alone ends one too), every line
// ended by CR.  Kludge lines (byte 1 first) are left out and do not count.
// When text lines are left out, one last line says so.  Every piece goes
// through MailFieldText: nothing quoted can start a kludge or a line of
// the return.
std::string HeaderOnlyQuote(const PackedMessage& message, size_t max_lines = kQuotedTextLines);

}  // namespace js
