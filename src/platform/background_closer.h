// Closes file descriptors on a few worker threads.
//
// Closing the last reference to a file whose name is gone frees its
// blocks, and some file systems do that slowly: ext4 without a journal and
// mounted with "discard" sends the device one synchronous discard per
// freed file, milliseconds each.  Handed over here, those waits run side
// by side on the workers instead of one after the other on the thread
// that filters mail.  Nothing else is done on the workers.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <memory>
#include <vector>

#include "platform/quiet_thread.h"

namespace js {

class BackgroundCloser {
 public:
  static constexpr size_t kWorkers = 8;
  // Descriptors waiting at most; Close() waits for room beyond that.
  static constexpr size_t kMaxWaiting = 256;

  BackgroundCloser() = default;
  ~BackgroundCloser();  // Drain(), then the workers end
  BackgroundCloser(const BackgroundCloser&) = delete;
  BackgroundCloser& operator=(const BackgroundCloser&) = delete;

  // Takes fd and closes it soon; the workers start with the first call.
  void Close(int fd);
  // Returns once every descriptor handed over is closed.
  void Drain();

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable work_ready_;  // a descriptor waits, or stopping_
  std::condition_variable progress_;    // a descriptor was taken or closed
  std::deque<int> waiting_;
  size_t closing_ = 0;                  // taken by a worker, not yet closed
  bool stopping_ = false;
  std::vector<std::unique_ptr<QuietThread>> workers_;
  bool started_ = false;               // the workers were started (or tried)
};

}  // namespace js
