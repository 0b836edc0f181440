// Reading a text file line by line, the one line reader of both programs:
// a line ends at CR LF, at a CR alone or at an LF alone; the last line
// needs no line end.  Each line is cut to max_line characters (the rest of
// a longer line is skipped).  When ctrl_z_ends is on, a byte 26 (Ctrl-Z)
// ends the input wherever it stands, as DOS text files do; files whose
// bytes come from mail are read with it off so a stray Ctrl-Z in a
// subject cannot hide the lines after it.  With skip_byte_order_mark a
// UTF-8 byte order mark in front of the first line is passed over (some
// editors write one); byte_order_mark() then tells whether there was one.
//
// The reader borrows the File; the caller keeps it open while reading.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "platform/host.h"

namespace js {

struct TextLineOptions {
  bool ctrl_z_ends = true;
  size_t max_line = 255;
  bool skip_byte_order_mark = false;
};

class TextLineReader {
 public:
  TextLineReader(File& file, const TextLineOptions& options) : file_(file), options_(options) {}
  explicit TextLineReader(File& file, bool ctrl_z_ends = true, size_t max_line = 255)
      : TextLineReader(file, TextLineOptions{ctrl_z_ends, max_line}) {}

  // Reads the next line into *line (without its line end).  Returns true
  // with a line, false at the end of the input or after a read error;
  // status() then tells which (ok() at a plain end).
  bool Next(std::string* line);
  const Status& status() const { return status_; }

  // True when the input began with a UTF-8 byte order mark that was passed
  // over (known once Next has been called).
  bool byte_order_mark() const { return byte_order_mark_; }

 private:
  // The next byte, or -1 at the end of the input (or on an error).
  int Get();
  // The next byte of the file as it stands (no Ctrl-Z check), or -1.
  int GetRaw();
  // Passes over a byte order mark at the start; other first bytes are
  // given again by Get.
  void TakeByteOrderMark();

  File& file_;
  TextLineOptions options_;
  std::array<char, 4096> buffer_{};
  size_t position_ = 0;
  size_t count_ = 0;
  bool at_end_ = false;
  bool skip_lf_ = false;  // the previous line ended in CR: an LF follows
  bool started_ = false;
  bool byte_order_mark_ = false;
  std::string again_;  // first bytes read while looking for the mark
  Status status_;
};

}  // namespace js
