#include "swapexec/swap_exec.h"

#include "swapexec/swap_command.h"
#include "swapexec/swap_messages.h"
#include "swapexec/swap_store.h"

namespace js {

struct SwapEngine::Held {
  std::unique_ptr<SwapStore> store;

  void Release() {
    if (store == nullptr) return;
    std::unique_ptr<SwapStore> gone = std::move(store);
    gone->Release();
  }
};

SwapEngine::SwapEngine(Host& host, std::vector<LargeBlock*> image, EmsDriver* ems)
    : host_(host), blocks_(std::move(image)), ems_(ems), held_(std::make_unique<Held>()) {}

SwapEngine::~SwapEngine() { ReleaseSwap(); }

bool SwapEngine::store_held() const { return held_->store != nullptr; }

SwapImage SwapEngine::Image() const {
  SwapImage image;
  for (LargeBlock* block : blocks_) {
    if (block != nullptr && block->allocated()) image.emplace_back(block->data(), block->size());
  }
  return image;
}

int64_t SwapEngine::ImageSize() const { return SwapImageSize(Image()); }

bool SwapEngine::PrepareSwap(const std::string& swap_file_name) {
  if (store_held()) return false;
  int64_t size = ImageSize();
  if (size <= 0) return false;
  if (std::unique_ptr<SwapStore> ems = ReserveEmsStore(ems_, size)) {
    held_->store = std::move(ems);
    show_swap_messages_ = false;
    return true;
  }
  held_->store = ReserveFileStore(host_, swap_file_name, size);
  return store_held();
}

void SwapEngine::ReleaseSwap() { held_->Release(); }

SwapResult SwapEngine::SwapExec(const std::string& command_line, const std::string& swap_file_name,
                                ChildResult* child) {
  if (child != nullptr) *child = ChildResult{};
  if (!PrepareSwap(swap_file_name)) return {kSwapUnavailable, {}};
  SwapResult result = RunSwapped(command_line, child);
  if (result.stop.ok()) ReleaseSwap();  // a stop keeps it for the shutdown
  return result;
}

SwapResult SwapEngine::RunSwapped(const std::string& command_line, ChildResult* child) {
  SwapStore& store = *held_->store;
  Console& console = host_.console();
  const bool show = show_swap_messages_;
  const SwapImage image = Image();

  if (show) console.WriteError(kSwapOutMessage);
  if (!store.MoveOut(image)) {
    store.AbortOut();
    if (show) console.WriteError(SwapOutErase());
    return {1, {}};  // the blocks were never touched
  }
  if (show) console.WriteError(SwapOutErase());

  int16_t result = 1;
  if (ReleaseBlocks()) {
    SwapCommand command = SplitSwapCommand(command_line);
    ChildResult ran = host_.RunProcess(command.program, command.args);
    result = static_cast<int16_t>(ran.start_error);
    if (child != nullptr) *child = ran;
  }

  for (LargeBlock* block : blocks_) {
    if (block != nullptr && !block->Reacquire()) return {1, CannotRestore()};
  }
  const bool terminal = show && console.ErrorIsTerminal();
  if (show) console.WriteError(SwapInMessage(terminal));
  if (!store.MoveIn(image)) return {1, CannotRestore()};
  if (show) console.WriteError(SwapInErase(terminal));
  return {result, {}};
}

// Gives every block's pages back.  When one refuses, the program is not
// run; the blocks already released are taken back and read in as after
// a run.
bool SwapEngine::ReleaseBlocks() {
  for (LargeBlock* block : blocks_) {
    if (block != nullptr && !block->Release()) return false;
  }
  return true;
}

// The run's memory is gone and cannot come back: nothing that follows
// could work on it.  The run's shutdown still runs (the swap file is
// deleted, the terminal restored), but none of the run's own end steps.
FatalStop SwapEngine::CannotRestore() {
  host_.console().WriteError(kSwapInFailedMessage);
  return FatalStop::Told(1);
}

}  // namespace js
