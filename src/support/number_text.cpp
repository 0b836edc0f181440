#include "support/number_text.h"

#include <algorithm>

#include "support/text_layout.h"

namespace js {
namespace {

constexpr char kThousandsSeparator = '.';
constexpr int kNumberWork = 20;   // work text of the aligned number routines
constexpr int kZeroPadWork = 11;  // work text of ZeroPadNumber

// The plain decimal text; 64-bit arithmetic so the most negative value has
// its digits too.
std::string PlainNumber(int32_t value) {
  return std::to_string(static_cast<int64_t>(value));
}

// "?" and the last width-1 characters when text is longer than width.
std::string FitOverflow(std::string text, int width) {
  if (width <= 0) return {};
  if (text.size() > static_cast<size_t>(width)) {
    text = "?" + text.substr(text.size() - static_cast<size_t>(width - 1));
  }
  return text;
}

int ClampWidth(int width, int most) {
  return std::clamp(width, 0, most);
}

}  // namespace

std::string NumberText(int32_t value) {
  return PlainNumber(value);
}

std::string RightAlignNumber(int32_t value, int width) {
  width = ClampWidth(width, kNumberWork);
  return PadLeft(FitOverflow(PlainNumber(value), width), width);
}

std::string ZeroPadNumber(int32_t value, int width) {
  width = ClampWidth(width, kZeroPadWork);
  std::string digits = PlainNumber(value);
  bool negative = value < 0;
  if (negative) digits.erase(0, 1);
  // Zeros go between the sign and the digits ("-05"), never before a sign.
  size_t want = static_cast<size_t>(width) - (negative ? 1 : 0);
  if (width > 0 && digits.size() < want) digits.insert(0, want - digits.size(), '0');
  return FitOverflow((negative ? "-" : "") + digits, width);
}

std::string GroupedNumber(int32_t value, int width) {
  width = ClampWidth(width, kNumberWork);
  std::string digits = PlainNumber(value);
  bool negative = value < 0;
  if (negative) digits.erase(0, 1);
  // Separators go in front of the last 3, 7, 11 and 15 characters, each
  // test on the length as it stands after the previous insertion; for up
  // to ten digits this separates groups of three from the right.  Only
  // the digits are grouped, so a sign never gets a separator after it.
  for (size_t mark : {3u, 7u, 11u, 15u}) {
    if (digits.size() > mark) digits.insert(digits.size() - mark, 1, kThousandsSeparator);
  }
  if (negative) digits.insert(0, 1, '-');
  return PadLeft(FitOverflow(digits, width), width);
}

int32_t TextToNumber(std::string_view text) {
  size_t run = 0;
  while (run < text.size() && ((text[run] >= '0' && text[run] <= '9') || text[run] == '-')) ++run;
  std::string_view s = text.substr(0, run);
  bool negative = false;
  if (!s.empty() && s[0] == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  if (s.empty()) return 0;
  int64_t magnitude = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;  // a minus sign inside the number
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > 2147483648LL) return 0;
  }
  int64_t v = negative ? -magnitude : magnitude;
  if (v > INT32_MAX || v < INT32_MIN) return 0;
  return static_cast<int32_t>(v);
}

}  // namespace js
