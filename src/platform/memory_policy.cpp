#include "platform/memory_policy.h"

#include <malloc.h>

namespace js {

void KeepFreedMemoryForReuse() {
  // Setting either turns glibc's adaptive thresholds off; a refusal only
  // leaves the defaults.
  (void)mallopt(M_MMAP_THRESHOLD, 32 << 20);
  (void)mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

}  // namespace js
