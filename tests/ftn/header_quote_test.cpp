// The short quote of a returned netmail.
#include <gtest/gtest.h>

#include <string>

#include "ftn/header_quote.h"

namespace js {
namespace {

// The sender and subject carry control characters on purpose, to show how the quote's head lines
// treat them.
PackedMessage Message(std::string text) {
  PackedMessage m;
  m.from_name = "Spam\x01King";
  m.to_name = "Sysop";
  m.subject = "Buy\rnow";
  const std::string date = "01 Jan 26  10:00:00";
  std::copy(date.begin(), date.end(), m.header.date_time.begin());
  m.text = std::move(text);
  // ReadPackedMessage leaves the closing zero byte in the text, so the quote has to cope with it.
  m.text += '\0';
  return m;
}

// The line end can be varied for the input, while the expected quote uses "\r" whatever the input
// had.
std::string Lines(int first, int last, const std::string& end = "\r") {
  std::string text;
  for (int i = first; i <= last; ++i) text += "line " + std::to_string(i) + end;
  return text;
}

TEST(HeaderOnlyQuote, QuotesTheHeadAndTheFirstTenTextLines) {
  // The 0x01 in the sender's name shows as @, and the carriage return in the subject becomes a
  // blank, so a field cannot start a line of its own.
  const std::string head =
      "Date   : 01 Jan 26  10:00:00\rFrom   : Spam@King\rTo     : Sysop\rSubject: Buy now\r\r";
  const std::string cut = "[The rest of the message is not quoted.]\r";
  struct Case {
    std::string text;
    // In the case "a\tb\rc", zero byte, "hidden", the tab becomes a blank, the zero byte ends the
    // text, and the unfinished line "c" gets its "\r".
    std::string body;  // after the head lines
  } cases[] = {
      {Lines(1, 10), Lines(1, 10)},
      {Lines(1, 11), Lines(1, 10) + cut},
      {Lines(1, 10) + "\r \r", Lines(1, 10)},  // blank lines past the tenth are no cut
      // Kludge lines neither show nor count.
      {"\x01MSGID: 2:1/1 1\r" + Lines(1, 10) + "\x01Via 2:1/1\r", Lines(1, 10)},
      {Lines(1, 12, "\r\n"), Lines(1, 10) + cut},
      {Lines(1, 3, "\n"), Lines(1, 3)},
      {"last line without end", "last line without end\r"},
      {"a\tb\rc" + std::string(1, '\0') + "hidden\r", "a b\rc\r"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HeaderOnlyQuote(Message(c.text)), head + c.body) << c.text;
  }
}

}  // namespace
}  // namespace js
