// The host seam: everything the program asks of the operating system, in
// five small contracts (each in its own header):
//
//   FileSystem   files: open, remove, rename, sync, lock, information
//   Directories  making, changing, removing, searching and listing them
//   Processes    environment, children, stop signals, the end of the run
//   Terminal     console, speaker, waiting
//   Clock        the time of day
//
// A Host is all five.  Nothing outside src/platform calls the operating
// system directly; code receives a Host& (through the run context) and
// tests substitute decorators that inject faults (tests/testing/
// fault_host.h).  A decorator derives from HostWrapper, which passes every
// call to another host, and overrides only the calls it changes.
#pragma once

#include <string_view>

#include "platform/clock.h"
#include "platform/directories.h"
#include "platform/fatal_stop.h"
#include "platform/file_system.h"
#include "platform/processes.h"
#include "platform/terminal.h"

namespace js {

class Host : public virtual FileSystem,
             public virtual Directories,
             public virtual Processes,
             public virtual Terminal,
             public virtual Clock {};

// A Host that passes every call to its target, with the exceptions each
// interface's wrapper names (the calls built on others keep their
// defaults, so that they go through the decorator's own calls).
class HostWrapper : public Host,
                    public FileSystemWrapper,
                    public DirectoriesWrapper,
                    public ProcessesWrapper,
                    public TerminalWrapper,
                    public ClockWrapper {
 public:
  explicit HostWrapper(Host& target)
      : FileSystemWrapper(target),
        DirectoriesWrapper(target),
        ProcessesWrapper(target),
        TerminalWrapper(target),
        ClockWrapper(target),
        target_(target) {}

  Host& target() const { return target_; }

 private:
  Host& target_;
};

// The real host for this machine.  One instance per process.
Host& RealHost();

}  // namespace js
