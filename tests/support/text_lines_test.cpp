// The one line reader: line ends, Ctrl-Z, cut lines and the byte order
// mark, each case read whole and in pieces as small as one byte (a pipe
// may return any number of bytes).
#include "support/text_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/memory_host.h"

namespace js {
namespace {

// One input with the options to read it under and what must come out, whatever the size of the
// reads.
struct LinesCase {
  const char* what;
  std::string bytes;
  TextLineOptions options;
  std::vector<std::string> lines;
  // Rows that leave this out expect that no mark was passed over.
  bool byte_order_mark = false;
};

// By default Ctrl-Z ends the input and a byte order mark is read as text.
const TextLineOptions kDos{};
// Mail may hold a Ctrl-Z inside its text, so here it is an ordinary byte.
const TextLineOptions kMail{.ctrl_z_ends = false};
const TextLineOptions kShort{.max_line = 3};
const TextLineOptions kMark{.skip_byte_order_mark = true};

TEST(TextLineReader, GivesTheLinesOfEveryCase) {
  const LinesCase cases[] = {
      {"every line end", "a\r\nb\nc\rd", kDos, {"a", "b", "c", "d"}},
      {"empty lines", "a\r\n\r\n\n\rb\r\n", kDos, {"a", "", "", "", "b"}},
      {"LF CR is two ends", "a\n\rb", kDos, {"a", "", "b"}},
      {"nothing", "", kDos, {}},
      {"a lone line end", "\r\n", kDos, {""}},
      {"Ctrl-Z ends the input", "ab\x1aQR\r\nST", kDos, {"ab"}},
      {"Ctrl-Z after CR", "ab\r\x1a\nef", kDos, {"ab"}},
      {"Ctrl-Z kept in mail", "ab\x1aQR\r\nST", kMail, {"ab\x1aQR", "ST"}},
      {"cut to max_line", "abcdef\r\nxy\r\n", kShort, {"abc", "xy"}},
      {"mark read as bytes", "\xEF\xBB\xBFz", kDos, {"\xEF\xBB\xBFz"}},
      {"mark passed over", "\xEF\xBB\xBFz\r\nb", kMark, {"z", "b"}, true},
      {"only a mark", "\xEF\xBB\xBF", kMark, {}, true},
      {"a line end after the mark", "\xEF\xBB\xBF\r\na", kMark, {"", "a"}, true},
      {"half a mark is text", "\xEF\xBBz\r\n", kMark, {"\xEF\xBBz"}},
      {"a short file like a mark", "\xEF", kMark, {"\xEF"}},
      {"Ctrl-Z inside half a mark", "\xEF\x1az", kMark, {"\xEF"}},
      {"Ctrl-Z after the mark", "\xEF\xBB\xBF\x1az", kMark, {}, true},
      {"a mark only in front", "a\r\n\xEF\xBB\xBFz", kMark, {"a", "\xEF\xBB\xBFz"}},
  };
  // Reads of 1 and 2 bytes split CR LF and the three-byte mark between reads, so the reader has to
  // remember what it saw; SIZE_MAX leaves the reads uncut.
  for (size_t piece : {size_t{1}, size_t{2}, SIZE_MAX}) {
    for (const LinesCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", reads of " + std::to_string(piece));
      fuzz::MemoryHost host;
      host.max_read = piece;
      host.files["f"] = c.bytes;
      std::unique_ptr<File> file;
      // An assertion, not an expectation, because the reader below dereferences file.
      ASSERT_TRUE(host.OpenFile("f", OpenMode::kReadAny, &file).ok());
      TextLineReader reader(*file, c.options);
      std::vector<std::string> lines;
      // Next gives false only after the last line, and a last line without a line end still
      // counts.
      for (std::string line; reader.Next(&line);) lines.push_back(line);
      EXPECT_EQ(lines, c.lines);
      EXPECT_EQ(reader.byte_order_mark(), c.byte_order_mark);
      // Checked once Next has given false: reaching the end, by Ctrl-Z too, is not an error.
      EXPECT_TRUE(reader.status().ok());
    }
  }
}

}  // namespace
}  // namespace js
