// How the C library's allocator treats memory the program frees.
#pragma once

namespace js {

// Keeps freed memory in the process for the next allocations instead of
// handing it back to the system at once: blocks up to 32 MB come from
// the heap and its free top is kept up to 64 MB.  A page taken fresh from
// the system costs a page fault (on a virtual machine several
// microseconds), and a run frees and takes again megabytes per packet.
// Called once at the start of a program, before any allocation matters.
void KeepFreedMemoryForReuse();

}  // namespace js
