// The two places the swap-exec engine can keep the memory image while a
// child runs: expanded memory, or the swap file.  A store is reserved for
// one image size and held until Release().
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/host.h"
#include "swapexec/ems_driver.h"
#include "swapexec/swap_image.h"

namespace js {

class SwapStore {
 public:
  virtual ~SwapStore() = default;
  // Copies the whole image into the store.  False when that failed; the
  // store may then hold a partial copy, which is worthless.
  virtual bool MoveOut(const SwapImage& image) = 0;
  // Undoes what MoveOut() changed outside the store (the EMS page map)
  // after it failed.
  virtual void AbortOut() {}
  // Copies the image back from the store into the same blocks.  False on
  // any failure or short read: the blocks then hold a partial image.
  virtual bool MoveIn(const SwapImage& image) = 0;
  // Gives the store back (frees the EMS pages; closes and deletes the
  // swap file).  Called exactly once.
  virtual void Release() = 0;
};

// Expanded memory with enough pages for image_size bytes, or null when
// there is none: no driver, no page frame, or the pages are not granted.
std::unique_ptr<SwapStore> ReserveEmsStore(EmsDriver* ems, int64_t image_size);

// The swap file named file_name (relative names refer to the current
// directory), or null when it cannot be had: empty name, a file system on
// a floppy drive, free space not greater than image_size, or the file
// cannot be created.  The file is created afresh with mode 0600.
std::unique_ptr<SwapStore> ReserveFileStore(Host& host, const std::string& file_name,
                                            int64_t image_size);

}  // namespace js
