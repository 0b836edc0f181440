// SIGINT, SIGTERM and SIGHUP as requests to stop: once caught, such a
// signal no longer ends the process; the first one is remembered, and the
// run ends its walk after the file in hand.  A further one while a child
// runs is passed on to the child's process group as SIGTERM, so an
// archiver that hangs can still be ended.  Process state by nature (one
// set of handlers per process); only the host layer includes this header.
#pragma once

#include <sys/types.h>

namespace js {

// Installs the handlers; a signal ignored when this is called (nohup)
// stays ignored.  Calling it again does nothing.
void CatchStopSignals();
// True once CatchStopSignals() ran and caught the signal.
bool StopSignalCaught(int sig);
// The first stop signal that came, or 0.
int FirstStopSignal();
// The process group of the child being waited for (0: none).
void SetRunningChildGroup(pid_t group);

}  // namespace js
