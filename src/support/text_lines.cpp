#include "support/text_lines.h"

namespace js {

int TextLineReader::Get() {
  if (at_end_) return -1;
  if (position_ == count_) {
    size_t got = 0;
    Status st = file_.Read(buffer_.data(), buffer_.size(), &got);
    if (!st.ok()) status_ = st;
    if (!st.ok() || got == 0) {
      at_end_ = true;
      return -1;
    }
    count_ = got;
    position_ = 0;
  }
  int c = static_cast<unsigned char>(buffer_[position_++]);
  if (c == 26 && ctrl_z_ends_) {
    at_end_ = true;
    return -1;
  }
  return c;
}

bool TextLineReader::Next(std::string* line) {
  line->clear();
  int c = Get();
  if (c == '\n' && skip_lf_) c = Get();
  skip_lf_ = false;
  if (c < 0) return false;
  while (c >= 0 && c != '\r' && c != '\n') {
    if (line->size() < max_line_) line->push_back(static_cast<char>(c));
    c = Get();
  }
  skip_lf_ = (c == '\r');
  return status_.ok();  // a line cut short by a read error is not given
}

}  // namespace js
