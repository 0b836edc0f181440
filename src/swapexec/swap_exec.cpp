#include "swapexec/swap_exec.h"

namespace js {

SwapEngine::SwapEngine(Host& host, std::vector<LargeBlock*> image, EmsDriver* ems)
    : host_(host), image_(std::move(image)), ems_(ems) {}

SwapEngine::~SwapEngine() = default;

int16_t SwapEngine::SwapExec(const std::string&, const std::string&, ChildResult*) {
  return kSwapUnavailable;
}

void SwapEngine::ReleaseSwap() {}

}  // namespace js
