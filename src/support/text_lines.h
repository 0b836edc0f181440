// Reading a DOS text file line by line: a line ends at CR LF, at a CR
// alone or at an LF alone; the last line needs no line end.  Each line is
// cut to 255 characters (the rest of a longer line is skipped).  When
// ctrl_z_ends is on, a byte 26 (Ctrl-Z) ends the input wherever it stands,
// as DOS text files do; files whose bytes come from mail are read with it
// off so a stray Ctrl-Z in a subject cannot hide the lines after it.
//
// The reader borrows the File; the caller keeps it open while reading.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "platform/host.h"

namespace js {

class TextLineReader {
 public:
  explicit TextLineReader(File& file, bool ctrl_z_ends = true,
                          size_t max_line = 255)
      : file_(file), ctrl_z_ends_(ctrl_z_ends), max_line_(max_line) {}

  // Reads the next line into *line (without its line end).  Returns true
  // with a line, false at the end of the input or after a read error;
  // status() then tells which (ok() at a plain end).
  bool Next(std::string* line);
  const Status& status() const { return status_; }

 private:
  // The next byte, or -1 at the end of the input (or on an error).
  int Get();

  File& file_;
  bool ctrl_z_ends_;
  size_t max_line_;
  std::array<char, 4096> buffer_{};
  size_t position_ = 0;
  size_t count_ = 0;
  bool at_end_ = false;
  bool skip_lf_ = false;  // the previous line ended in CR: an LF follows
  Status status_;
};

}  // namespace js
