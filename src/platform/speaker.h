// The speaker: the Linux PC-speaker input device when one is present and
// writable; otherwise one terminal bell per tone when standard output is
// a terminal; otherwise silence.  A tone's duration holds either way.
#pragma once

namespace js {

// Sleeps for the given milliseconds (none when <= 0), resuming after
// signals.
void SleepMilliseconds(int milliseconds);

class Speaker {
 public:
  explicit Speaker(bool output_is_terminal) : bell_(output_is_terminal) {}
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // Sounds hertz for the duration, then stops.  hertz <= 0 is a pause.
  void Tone(int hertz, int milliseconds);
  void Silence();

 private:
  void Probe();
  bool Send(int hertz);

  bool bell_;
  bool probed_ = false;
  int fd_ = -1;
};

}  // namespace js
