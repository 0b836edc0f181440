// The swap-exec engine: runs a program with the run's large blocks moved
// out to expanded memory (through an EmsDriver) or to a swap file, their
// memory given back to the system while the child runs.
//
// One call goes through: store reserved, image out, blocks released,
// program running, blocks taken back, image back, store released.  The
// engine holds at most one store, and only during a call, except after a
// fatal stop: the store is then kept until the run's shutdown releases it
// (ReleaseSwap), or the engine ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/large_block.h"
#include "swapexec/ems_driver.h"
#include "swapexec/swap_image.h"

namespace js {

constexpr int16_t kSwapUnavailable = -5;

// What one SwapExec call gave: code as told there; stop is set when the
// run's memory could not be brought back (and code is 1 then).
struct SwapResult {
  int16_t code = 0;
  FatalStop stop;
};

class SwapStore;

class SwapEngine {
 public:
  // image: the blocks moved out for the child's lifetime, in this order;
  // they must outlive the engine.  ems may be null (the host has none).
  SwapEngine(Host& host, std::vector<LargeBlock*> image, EmsDriver* ems);
  ~SwapEngine();  // releases a store still held
  SwapEngine(const SwapEngine&) = delete;
  SwapEngine& operator=(const SwapEngine&) = delete;

  // command_line: program path, one blank, parameter text (see
  // SplitSwapCommand).  Returns 0 when the program ran (its status in
  // *child), a DOS error code when it could not start, 1 when the image
  // could not be moved out or the blocks not given back (the program was
  // not run), kSwapUnavailable when no store could be had (nothing was
  // done).  *child (may be null) is zeroed unless the program ran.  When
  // the image cannot be brought back, the message says so on standard
  // error and the result carries a fatal stop (exit status 1, no further
  // line): the run cannot go on without its memory, and the store stays
  // held for the shutdown.  Otherwise the store is released before this
  // returns.
  SwapResult SwapExec(const std::string& command_line, const std::string& swap_file_name,
                      ChildResult* child);

  // Reserves a store for the image: EMS when the driver grants enough
  // pages (which also switches the swap messages off for good), else the
  // swap file swap_file_name.  False when a store is already held, the
  // image is empty, or neither can be had.
  bool PrepareSwap(const std::string& swap_file_name);

  // Gives back the store held, if any; also run when the engine ends.
  void ReleaseSwap();

  bool store_held() const;
  // On until the EMS store is chosen the first time; never on again.
  bool show_swap_messages() const { return show_swap_messages_; }
  // Bytes of the image: the sizes of the allocated blocks added up.
  int64_t ImageSize() const;

 private:
  struct Held;

  SwapImage Image() const;
  SwapResult RunSwapped(const std::string& command_line, ChildResult* child);
  bool ReleaseBlocks();
  // Says the memory is lost: the fatal stop.
  FatalStop CannotRestore();

  Host& host_;
  std::vector<LargeBlock*> blocks_;
  EmsDriver* ems_;
  bool show_swap_messages_ = true;
  std::unique_ptr<Held> held_;
};

}  // namespace js
