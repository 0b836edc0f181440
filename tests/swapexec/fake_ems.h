// Expanded memory in ordinary memory, for the engine's EMS path: pages
// held per handle, a four-page frame, and knobs to refuse or fail.
#pragma once

#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "swapexec/ems_driver.h"

namespace js::testing {

// Each handle owns a vector of pages, and the frame's four slots are pointers straight into those
// vectors, so a copy through a slot touches the stored page itself. A caller allocates, maps a
// logical page to a slot and only then copies; the public counters let a test check afterwards
// what was called.
class FakeEms : public EmsDriver {
 public:
  bool Present() override { return present; }
  uint16_t PageFrameSegment() override { return frame_segment; }
  bool AllocatePages(uint16_t pages, uint16_t* handle) override {
    if (pages > free_pages) return false;
    free_pages = static_cast<uint16_t>(free_pages - pages);
    *handle = next_handle++;
    handles_[*handle] = std::vector<Page>(pages);
    allocated.push_back(pages);
    return true;
  }
  bool MapPage(uint16_t handle, uint16_t logical_page, uint8_t physical_page) override {
    // A refused call returns before the count goes up, so map_calls stays equal to fail_map_at:
    // with 5, calls 0 to 4 go through and every later one fails until the knob changes.
    if (fail_map_at >= 0 && map_calls == fail_map_at) return false;
    ++map_calls;
    auto it = handles_.find(handle);
    if (it == handles_.end() || logical_page >= it->second.size() || physical_page > 3) {
      return false;
    }
    mapping_[physical_page] = &it->second[logical_page];
    return true;
  }
  void CopyToFrame(uint8_t physical_page, size_t offset, const uint8_t* data,
                   size_t n) override {
    // Needs a slot mapped beforehand, since unmapped slots are null, and offset + n within
    // kPageSize.
    std::memcpy(mapping_[physical_page]->data() + offset, data, n);
  }
  void CopyFromFrame(uint8_t physical_page, size_t offset, uint8_t* data, size_t n) override {
    std::memcpy(data, mapping_[physical_page]->data() + offset, n);
  }
  bool SavePageMap(uint16_t) override {
    // One saved map serves all handles, so a second save replaces the first.
    saved_ = mapping_;
    ++saves;
    return true;
  }
  bool RestorePageMap(uint16_t) override {
    mapping_ = saved_;
    ++restores;
    return true;
  }
  bool FreePages(uint16_t handle) override {
    auto it = handles_.find(handle);
    if (it == handles_.end()) return false;
    free_pages = static_cast<uint16_t>(free_pages + it->second.size());
    handles_.erase(it);
    ++frees;
    return true;
  }

  size_t handles_open() const { return handles_.size(); }

  bool present = true;
  uint16_t frame_segment = 0xE000;
  uint16_t free_pages = 64;
  int fail_map_at = -1;  // the 0-based MapPage call that fails, or -1
  int map_calls = 0, saves = 0, restores = 0, frees = 0;
  std::vector<uint16_t> allocated;  // pages asked for, per allocation

 private:
  using Page = std::array<uint8_t, kPageSize>;
  // Map nodes stay put, so slots remain valid while other handles come and go.
  std::map<uint16_t, std::vector<Page>> handles_;
  std::array<Page*, 4> mapping_{};
  std::array<Page*, 4> saved_{};
  uint16_t next_handle = 1;
};

}  // namespace js::testing
