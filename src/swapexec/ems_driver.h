// Expanded memory (LIM EMS) as the swap-exec engine uses it.  Linux has
// no expanded memory: the host provides no driver (a null EmsDriver*), and
// tests give a fake one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace js {

class EmsDriver {
 public:
  static constexpr size_t kPageSize = 16384;  // bytes in one EMS page

  virtual ~EmsDriver() = default;

  // True when an expanded memory manager is installed and answers.
  virtual bool Present() = 0;
  // Segment of the page frame; 0 when the manager has none.
  virtual uint16_t PageFrameSegment() = 0;
  // Allocates pages (kPageSize bytes each) under a new handle.  False when
  // they are not granted; *handle is then unchanged.
  virtual bool AllocatePages(uint16_t pages, uint16_t* handle) = 0;
  // Maps logical page (0-based) of the handle into physical page (0-based)
  // of the page frame.  False on a mapping error.
  virtual bool MapPage(uint16_t handle, uint16_t logical_page, uint8_t physical_page) = 0;
  // Copies n bytes into / out of the physical page of the frame, starting
  // offset bytes into it; offset + n <= kPageSize.
  virtual void CopyToFrame(uint8_t physical_page, size_t offset, const uint8_t* data,
                           size_t n) = 0;
  virtual void CopyFromFrame(uint8_t physical_page, size_t offset, uint8_t* data,
                             size_t n) = 0;
  // Saves / restores the page mapping current for the handle.
  virtual bool SavePageMap(uint16_t handle) = 0;
  virtual bool RestorePageMap(uint16_t handle) = 0;
  // Gives the handle's pages back.
  virtual bool FreePages(uint16_t handle) = 0;
};

}  // namespace js
