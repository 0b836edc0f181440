/*
 * Sounds tones by writing sound events to the first device under /dev/input that accepts them,
 * with a bell character on standard output as the fallback. The first call of Tone runs the
 * search, and a descriptor found there serves later calls until the destructor closes it.
 */
#include "platform/speaker.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace js {
namespace {

bool TestBit(const unsigned char* bits, int bit) { return (bits[bit / 8] >> (bit % 8)) & 1; }

// True when the open event device can sound tones.
bool CanSoundTones(int fd) {
  // One bit per event type, with room for bit EV_MAX itself: 31 / 8 + 1 gives 4 bytes.
  unsigned char types[EV_MAX / 8 + 1] = {};
  unsigned char sounds[SND_MAX / 8 + 1] = {};
  if (::ioctl(fd, EVIOCGBIT(0, sizeof types), types) < 0) return false;
  if (!TestBit(types, EV_SND)) return false;
  if (::ioctl(fd, EVIOCGBIT(EV_SND, sizeof sounds), sounds) < 0) return false;
  return TestBit(sounds, SND_TONE);
}

}  // namespace

void SleepMilliseconds(int milliseconds) {
  if (milliseconds <= 0) return;
  // tv_nsec must stay below a second, so 1500 becomes 1 s and 500000000 ns.
  timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

Speaker::~Speaker() {
  if (fd_ >= 0) {
    Send(0);
    ::close(fd_);
  }
}

void Speaker::Probe() {
  // Set before the search, so that a search that finds nothing is not repeated for each tone.
  probed_ = true;
  DIR* dir = ::opendir("/dev/input");
  if (!dir) return;
  while (dirent* e = ::readdir(dir)) {
    if (std::strncmp(e->d_name, "event", 5) != 0) continue;
    std::string path = std::string("/dev/input/") + e->d_name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    if (CanSoundTones(fd)) {
      fd_ = fd;
      break;
    }
    ::close(fd);
  }
  ::closedir(dir);
}

bool Speaker::Send(int hertz) {
  input_event ev{};
  ev.type = EV_SND;
  ev.code = SND_TONE;
  ev.value = hertz;
  return ::write(fd_, &ev, sizeof ev) == static_cast<ssize_t>(sizeof ev);
}

void Speaker::Tone(int hertz, int milliseconds) {
  if (!probed_) Probe();
  if (hertz > 0) {
    if (fd_ >= 0) {
      // A failed write falls through to the plain sleep below, which still spends the tone's
      // duration.
      if (Send(hertz)) {
        SleepMilliseconds(milliseconds);
        Send(0);
        return;
      }
    } else if (bell_) {
      std::fputc('\a', stdout);
      std::fflush(stdout);
    }
  }
  SleepMilliseconds(milliseconds);
}

void Speaker::Silence() {
  if (fd_ >= 0) Send(0);
}

}  // namespace js
