// The EMS store: the image copied page by page through physical page 0 of
// the page frame.
#include <limits>

#include "swapexec/swap_store.h"

namespace js {
namespace {

constexpr uint8_t kFramePage = 0;

class EmsStore : public SwapStore {
 public:
  EmsStore(EmsDriver& ems, uint16_t handle) : ems_(ems), handle_(handle) {}

  bool MoveOut(const SwapImage& image) override {
    // The old mapping is saved before the first MapPage() changes it. If the save fails,
    // map_saved_ stays false and AbortOut() has nothing to restore.
    if (!ems_.SavePageMap(handle_)) return false;
    map_saved_ = true;
    size_t mapped = kNone;
    for (const ImagePart& part : SplitImage(image, EmsDriver::kPageSize)) {
      // Parts within one page share a mapping, so MapPage() runs only when the page changes. Two
      // blocks of 10,000 bytes give parts of 10,000, 6,384 and 3,616 bytes: three copies, but only
      // two mappings.
      if (part.piece != mapped) {
        if (!ems_.MapPage(handle_, static_cast<uint16_t>(part.piece), kFramePage)) return false;
        mapped = part.piece;
      }
      ems_.CopyToFrame(kFramePage, part.piece_offset, part.data, part.length);
    }
    return true;
  }

  void AbortOut() override {
    if (map_saved_) ems_.RestorePageMap(handle_);
    map_saved_ = false;
  }

  bool MoveIn(const SwapImage& image) override {
    size_t mapped = kNone;
    for (const ImagePart& part : SplitImage(image, EmsDriver::kPageSize)) {
      if (part.piece != mapped) {
        if (!ems_.MapPage(handle_, static_cast<uint16_t>(part.piece), kFramePage)) return false;
        mapped = part.piece;
      }
      ems_.CopyFromFrame(kFramePage, part.piece_offset, part.data, part.length);
    }
    // Restored after the last copy, because the copies need the frame. A failed restore fails the
    // whole call even though the bytes are back.
    bool restored = !map_saved_ || ems_.RestorePageMap(handle_);
    map_saved_ = false;
    return restored;
  }

  void Release() override { ems_.FreePages(handle_); }

 private:
  // No page index reaches this value, so the first part always maps its page.
  static constexpr size_t kNone = std::numeric_limits<size_t>::max();

  EmsDriver& ems_;
  uint16_t handle_;
  bool map_saved_ = false;
};

}  // namespace

std::unique_ptr<SwapStore> ReserveEmsStore(EmsDriver* ems, int64_t image_size) {
  if (ems == nullptr || image_size <= 0) return nullptr;
  // Rounds up: 16,384 bytes need one page, 16,385 need two.
  int64_t pages = (image_size + static_cast<int64_t>(EmsDriver::kPageSize) - 1) /
                  static_cast<int64_t>(EmsDriver::kPageSize);
  // AllocatePages() takes a 16-bit count; a larger one would be cut by the cast below.
  if (pages > std::numeric_limits<uint16_t>::max()) return nullptr;
  if (!ems->Present() || ems->PageFrameSegment() == 0) return nullptr;
  uint16_t handle = 0;
  if (!ems->AllocatePages(static_cast<uint16_t>(pages), &handle)) return nullptr;
  return std::make_unique<EmsStore>(*ems, handle);
}

}  // namespace js
