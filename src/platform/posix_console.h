// The console on a Linux terminal or pipe.
//
// Text attributes become ANSI colours only when standard output is a
// terminal and NO_COLOR is unset or empty; otherwise text is written
// plain.  ScreenWidth asks the terminal for its columns (TIOCGWINSZ) at
// every call.  Keys are polled (never read) only when standard input is a
// terminal and the program is its foreground job; between BeginKeyPolling and EndKeyPolling the
// terminal is in non-canonical mode without echo, and it is put back on every way out:
// EndKeyPolling, the end of the process after main returns, and
// SIGINT/SIGTERM/SIGHUP (restore, then the signal's default action).
#pragma once

#include <string>
#include <string_view>

#include "platform/terminal.h"

namespace js {

// The ANSI escape for a PC text attribute (low nibble foreground, bits
// 4-6 background, blink ignored).  Attribute 7 (light grey on black) is
// the terminal's own normal text; a black background stays the
// terminal's own background.
std::string AnsiForAttribute(int attribute);

class PosixConsole : public Console {
 public:
  PosixConsole();

  void SetAttribute(int attribute) override;
  void Write(std::string_view text) override;
  void WriteLine(std::string_view text) override;
  void WriteError(std::string_view text) override;
  void Clear() override;
  bool KeyWaiting() override;
  bool ErrorIsTerminal() override;
  int ScreenWidth() override;
  void BeginKeyPolling() override;
  void EndKeyPolling() override;
  void SetQuiet(bool quiet) override { quiet_ = quiet; }
  bool quiet() const override { return quiet_; }

  bool polling() const;
  bool output_is_terminal() const { return stdout_tty_; }
  // Puts the terminal back as found (normal mode, normal colour) and
  // flushes both streams.  Safe to call more than once.
  void Restore();

 private:
  bool stdout_tty_;
  bool stdin_tty_;
  bool colour_;
  bool quiet_ = false;
};

}  // namespace js
