#include "support/text_lines.h"

#include <string_view>

namespace js {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

int TextLineReader::GetRaw() {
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
  return static_cast<unsigned char>(buffer_[position_++]);
}

void TextLineReader::TakeByteOrderMark() {
  // A read may give fewer bytes than the mark has: the bytes are taken one
  // by one while they still begin the mark.
  while (again_.size() < kUtf8ByteOrderMark.size()) {
    const int c = GetRaw();
    if (c < 0) return;
    again_.push_back(static_cast<char>(c));
    if (!kUtf8ByteOrderMark.starts_with(again_)) return;
  }
  again_.clear();
  byte_order_mark_ = true;
}

int TextLineReader::Get() {
  int c = -1;
  if (!again_.empty()) {
    c = static_cast<unsigned char>(again_.front());
    again_.erase(0, 1);
  } else {
    c = GetRaw();
  }
  if (c == 26 && options_.ctrl_z_ends) {
    at_end_ = true;
    again_.clear();
    return -1;
  }
  return c;
}

bool TextLineReader::Next(std::string* line) {
  if (!started_) {
    started_ = true;
    if (options_.skip_byte_order_mark) TakeByteOrderMark();
  }
  line->clear();
  int c = Get();
  if (c == '\n' && skip_lf_) c = Get();
  skip_lf_ = false;
  if (c < 0) return false;
  while (c >= 0 && c != '\r' && c != '\n') {
    if (line->size() < options_.max_line) line->push_back(static_cast<char>(c));
    c = Get();
  }
  skip_lf_ = (c == '\r');
  return status_.ok();  // a line cut short by a read error is not given
}

}  // namespace js
