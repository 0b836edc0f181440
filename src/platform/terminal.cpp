// The terminal wrapper's forwarding.
#include "platform/terminal.h"

namespace js {

// Gives out the target's own console, so calls made on it go past this wrapper unless a subclass
// overrides console().
Console& TerminalWrapper::console() {
  return target_.console();
}

void TerminalWrapper::Tone(int hertz, int milliseconds) {
  target_.Tone(hertz, milliseconds);
}

void TerminalWrapper::Silence() {
  target_.Silence();
}

void TerminalWrapper::Delay(int milliseconds) {
  target_.Delay(milliseconds);
}

}  // namespace js
