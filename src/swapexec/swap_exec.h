// The swap-exec engine: runs a program with the run's large blocks moved
// out to expanded memory (through an EmsDriver) or to a swap file, their
// memory given back to the system while the child runs.
//
// One call goes through: store reserved, image out, blocks released,
// program running, blocks taken back, image back, store released.  The
// engine holds at most one store, and only during a call; a store still
// held when the program exits (through Host::Exit) is released by an exit
// hook that the constructor registers.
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
  // the image cannot be brought back, the program ends at once through
  // host.Exit(1).  The store is released before this returns.
  int16_t SwapExec(const std::string& command_line, const std::string& swap_file_name,
                   ChildResult* child);

  // Reserves a store for the image: EMS when the driver grants enough
  // pages (which also switches the swap messages off for good), else the
  // swap file swap_file_name.  False when a store is already held, the
  // image is empty, or neither can be had.
  bool PrepareSwap(const std::string& swap_file_name);

  // Gives back the store held, if any; also run at program exit.
  void ReleaseSwap();

  bool store_held() const;
  // On until the EMS store is chosen the first time; never on again.
  bool show_swap_messages() const { return show_swap_messages_; }
  // Bytes of the image: the sizes of the allocated blocks added up.
  int64_t ImageSize() const;

 private:
  struct Held;

  SwapImage Image() const;
  int16_t RunSwapped(const std::string& command_line, ChildResult* child);
  bool ReleaseBlocks();
  [[noreturn]] void CannotRestore();

  Host& host_;
  std::vector<LargeBlock*> blocks_;
  EmsDriver* ems_;
  bool show_swap_messages_ = true;
  // Shared with the exit hook, which must not outlive the engine's store.
  std::shared_ptr<Held> held_;
};

}  // namespace js
