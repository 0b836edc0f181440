#include "swapexec/swap_messages.h"

namespace js {

namespace {

// ESC D (index) moves down a line, scrolling at the bottom; ESC M
// (reverse index) moves back up.  Both keep the column, so together they
// leave the cursor where it was, with a free line below it.
constexpr std::string_view kMakeRoomBelow = "\x1b" "D" "\x1b" "M";
constexpr std::string_view kSaveCursor = "\x1b" "7";
constexpr std::string_view kRestoreCursor = "\x1b" "8";

}  // namespace

std::string SwapOutErase() { return "\r" + std::string(kSwapOutMessage.size(), ' ') + "\r"; }

std::string SwapInMessage(bool terminal) {
  std::string text;
  if (terminal) {
    text += kMakeRoomBelow;
    text += kSaveCursor;
  }
  text += "\r\nSwapping in...";
  return text;
}

std::string SwapInErase(bool terminal) {
  std::string text = "\r" + std::string(14, ' ') + "\r";
  if (terminal) text += kRestoreCursor;
  return text;
}

}  // namespace js
