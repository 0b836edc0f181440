#include "platform/large_block.h"

#include <sys/mman.h>
#include <unistd.h>

namespace js {

namespace {

size_t PageSize() {
  long page = ::sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<size_t>(page) : 4096;
}

}  // namespace

LargeBlock::~LargeBlock() { Free(); }

size_t LargeBlock::MappedSize() const {
  size_t page = PageSize();
  return (size_ + page - 1) / page * page;
}

bool LargeBlock::Allocate(size_t size) {
  Free();
  if (size == 0) return false;
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  data_ = static_cast<uint8_t*>(p);
  size_ = size;
  released_ = false;
  return true;
}

void LargeBlock::Free() {
  if (data_ != nullptr) ::munmap(data_, MappedSize());
  data_ = nullptr;
  size_ = 0;
  released_ = false;
}

// MADV_DONTNEED frees the pages of a private anonymous mapping at once
// (the resident set shrinks); the mapping itself, and with it the memory
// commitment, stays, so Reacquire() cannot fail for lack of memory the way
// a fresh mapping could.  PROT_NONE turns any touch while released into a
// fault instead of a silent read of zeros.
bool LargeBlock::Release() {
  if (data_ == nullptr || released_) return true;
  if (::madvise(data_, MappedSize(), MADV_DONTNEED) != 0) return false;
  if (::mprotect(data_, MappedSize(), PROT_NONE) != 0) {
    // The pages are gone already; the block stays accessible (zeros).
    return true;
  }
  released_ = true;
  return true;
}

bool LargeBlock::Reacquire() {
  if (data_ == nullptr || !released_) return true;
  if (::mprotect(data_, MappedSize(), PROT_READ | PROT_WRITE) != 0) return false;
  released_ = false;
  return true;
}

}  // namespace js
