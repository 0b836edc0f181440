// The swap-exec engine: runs a program with the run's large blocks moved
// out to expanded memory (through an EmsDriver) or to a swap file, their
// memory given back to the system while the child runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/large_block.h"

namespace js {

constexpr int16_t kSwapUnavailable = -5;

// Expanded memory, reached through a small interface.  The host has none;
// tests give a fake one.
class EmsDriver {
 public:
  virtual ~EmsDriver() = default;
};

class SwapEngine {
 public:
  // image: the blocks moved out for the child's lifetime.  ems may be null.
  SwapEngine(Host& host, std::vector<LargeBlock*> image, EmsDriver* ems);
  ~SwapEngine();

  // command_line: program path, one blank, parameter text.  Returns 0 when
  // the program ran (its status in *child), a DOS error code when it could
  // not start, 1 when the image could not be moved out, kSwapUnavailable
  // when no store could be had.
  int16_t SwapExec(const std::string& command_line, const std::string& swap_file_name,
                   ChildResult* child);

  // Gives back the store held, if any; also run at program exit.
  void ReleaseSwap();

 private:
  Host& host_;
  std::vector<LargeBlock*> image_;
  EmsDriver* ems_;
};

}  // namespace js
