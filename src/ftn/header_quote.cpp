/*
 * Builds the quote as one string: four head lines, an empty line, then text lines until max_lines
 * is reached, with a closing note when more was left out.
 */
#include "ftn/header_quote.h"

#include <string_view>

#include "support/text.h"

namespace js {

std::string HeaderOnlyQuote(const PackedMessage& message, size_t max_lines) {
  std::string out;
  out += "Date   : " + MailFieldText(message.DateFieldText()) + "\r";
  out += "From   : " + MailFieldText(message.from_name) + "\r";
  out += "To     : " + MailFieldText(message.to_name) + "\r";
  out += "Subject: " + MailFieldText(message.subject) + "\r\r";

  std::string_view text(message.text);
  text = text.substr(0, text.find('\0'));
  size_t quoted = 0;
  bool cut = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    // CR LF is one line end.
    pos = end + 1;
    if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    // Skipped ahead of the limit check, so kludges after the last quoted line do not make the
    // quote a cut one.
    if (!line.empty() && line[0] == '\x01') continue;
    if (quoted == max_lines) {
      // Only lines with something on them make the quote a cut one.
      if (line.find_first_not_of(" \t") != std::string_view::npos) cut = true;
      if (cut) break;
      // Blank lines past the limit are passed over while the scan goes on: ten lines followed by
      // empty ones end without the note.
      continue;
    }
    out += MailFieldText(line) + "\r";
    ++quoted;
  }
  if (cut) out += "[The rest of the message is not quoted.]\r";
  return out;
}

}  // namespace js
