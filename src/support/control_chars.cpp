/*
 * Replaces control bytes one for one, so text keeps its length; both public mail and line routines
 * share one replacement loop.
 */
#include "support/control_chars.h"

namespace js {
namespace {

bool IsControlChar(char c) {
  // Where char is signed, bytes from 128 up would otherwise be negative and count as below 32.
  const auto u = static_cast<unsigned char>(c);
  return u < 32 || u == 127;
}

}  // namespace

std::string OneLineText(std::string_view text, char shown_as, char kludge_shown_as) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\x01') c = kludge_shown_as;
    else if (IsControlChar(c)) c = shown_as;
  }
  return out;
}

std::string MailFieldText(std::string_view text) {
  return OneLineText(text, ' ', '@');
}

bool HasControlChar(std::string_view text) {
  for (char c : text)
    if (IsControlChar(c)) return true;
  return false;
}

}  // namespace js
