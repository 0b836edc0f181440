// Starting a program and waiting for it.
#pragma once

#include <string>
#include <vector>

#include "platform/processes.h"

namespace js {

// Runs program (searched on PATH when it has no "/") with args as argv[1..]
// and waits for it.  The child inherits standard input, output and error,
// gets default signal handlers and an empty signal mask; no descriptor of
// ours leaks into it (they are close-on-exec).  While the parent waits it
// ignores SIGINT, so Ctrl-C reaches the child alone.  With quiet_output
// the child's standard output is /dev/null instead.
//
// The program runs under a guard process that leads its process group:
// when this program ends before it, even by SIGKILL, the guard kills the
// group (SIGKILL), so no archiver, nor anything it started, outlives the
// run.  The kernel tells the guard when the thread that started it ends;
// RunChild waits, so that is the end of the program.
//
// When the program cannot be started, start_error holds the DOS code
// (2 not found, 5 access denied, 8 not enough memory / fork failed,
// 11 not a runnable format).  Otherwise exit_status holds the exit code in
// the low byte and, in the high byte, 1 when SIGINT ended the child, 2
// when any other signal did.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     bool quiet_output = false);

}  // namespace js
