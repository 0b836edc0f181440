// Checks inside fuzz targets: a broken invariant prints what broke and
// aborts, which libFuzzer (and the corpus replayer) report as a finding.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, what)                                                  \
  do {                                                                               \
    if (!(condition)) {                                                              \
      std::fprintf(stderr, "%s:%d: check failed: %s (%s)\n", __FILE__, __LINE__,    \
                   #condition, what);                                                \
      std::abort();                                                                  \
    }                                                                                \
  } while (0)
