// The bytes the swap-exec engine writes to standard error around a swap.
// They go to the screen only, never to the log.
#pragma once

#include <string>
#include <string_view>

namespace js {

// Before the image is moved out (15 characters, no line end).
inline constexpr std::string_view kSwapOutMessage = "Swapping out...";

// After the image is out, or after moving it out failed: CR, 15 blanks, CR.
std::string SwapOutErase();

// Before the image is read back: CR LF and "Swapping in..." (14
// characters).  On a terminal the cursor position is saved first (ANSI),
// after making sure a line below exists, so that a line feed on the last
// screen line cannot leave the saved position one line too low.
std::string SwapInMessage(bool terminal);

// After the image is back: CR, 14 blanks, CR; on a terminal the cursor
// then goes back to where the started program's output left it.
std::string SwapInErase(bool terminal);

// Written before the program stops because its memory could not be
// brought back.
inline constexpr std::string_view kSwapInFailedMessage =
    "\r\nSwap-in failed: the program's memory could not be read back; stopped.\r\n";

}  // namespace js
