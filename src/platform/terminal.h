// What the operator sees and hears: the console (standard output and
// error, colours, keys), the PC speaker, and waiting.  Texts are bytes,
// never decoded.
//
// TerminalWrapper passes every call to another Terminal, so that a
// decorator overrides only the calls it changes.
#pragma once

#include <string_view>

namespace js {

class Console {
 public:
  virtual ~Console() = default;
  // Text attributes 3, 7, 11 and 113 (PC colours); shown as colours on a
  // terminal, ignored otherwise.
  virtual void SetAttribute(int attribute) = 0;
  virtual void Write(std::string_view text) = 0;       // standard output
  virtual void WriteLine(std::string_view text) = 0;   // text and line end
  virtual void WriteError(std::string_view text) = 0;  // standard error
  virtual void Clear() = 0;                            // only on a terminal
  virtual bool KeyWaiting() = 0;                       // never true when stdin is no terminal
  virtual bool ErrorIsTerminal() = 0;
  // The columns of the terminal standard output goes to (80 when the
  // terminal does not tell); 0 when standard output is not a terminal.
  virtual int ScreenWidth() = 0;
  // Keyboard polling mode for the walk (non-canonical input on a terminal);
  // restored on every exit path, signals included.
  virtual void BeginKeyPolling() = 0;
  virtual void EndKeyPolling() = 0;
  // Quiet: standard output (lines, attributes, clearing) is dropped, and
  // children the host starts get /dev/null as standard output; standard
  // error is kept, so errors still show.
  virtual void SetQuiet(bool quiet) = 0;
  virtual bool quiet() const = 0;
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // The one console of the process, alive as long as this object.
  virtual Console& console() = 0;
  // Sounds hertz for the time, then returns; hertz <= 0 is a pause.  The
  // time passes all the same where no speaker can sound.
  virtual void Tone(int hertz, int milliseconds) = 0;
  virtual void Silence() = 0;
  // Waits the time (none when <= 0).
  virtual void Delay(int milliseconds) = 0;
};

// A Terminal that passes every call to its target.
class TerminalWrapper : public virtual Terminal {
 public:
  explicit TerminalWrapper(Terminal& target) : target_(target) {}

  Terminal& target() const { return target_; }

  Console& console() override;
  void Tone(int hertz, int milliseconds) override;
  void Silence() override;
  void Delay(int milliseconds) override;

 private:
  Terminal& target_;
};

}  // namespace js
