// Text from outside (names found on disk, fields of mail) made fit to stand
// in one line of a log, report, script or message body.  Pure string work.
#pragma once

#include <string>
#include <string_view>

namespace js {

// Every control character (codes 0 to 31 and 127) becomes shown_as,
// except the byte 1 that starts a kludge, which becomes kludge_shown_as.
// The result has the same length and can neither end its line nor start a
// kludge.
std::string OneLineText(std::string_view text, char shown_as = '?', char kludge_shown_as = '?');
// A field of mail (name, subject, date, area, kludge) as it is copied into
// anything the program writes: controls become blanks, the byte 1 "@" (as
// in the quoted text of a returned message).
std::string MailFieldText(std::string_view text);
// True when the text holds a control character (see OneLineText).
bool HasControlChar(std::string_view text);

}  // namespace js
