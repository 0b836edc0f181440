#include "platform/large_block.h"

#include <cstdlib>
#include <cstring>

namespace js {

LargeBlock::~LargeBlock() { Free(); }

bool LargeBlock::Allocate(size_t size) {
  Free();
  data_ = static_cast<uint8_t*>(std::calloc(size, 1));
  size_ = data_ ? size : 0;
  return data_ != nullptr;
}

void LargeBlock::Free() {
  std::free(data_);
  data_ = nullptr;
  size_ = 0;
}

void LargeBlock::Release() {}

bool LargeBlock::Reacquire() { return true; }

}  // namespace js
