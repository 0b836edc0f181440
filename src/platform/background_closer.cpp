/*
 * Closes file descriptors on worker threads, started by the first Close, so that callers need not
 * wait for the close itself. Close queues a descriptor, waiting while the queue is full, and Drain
 * waits until none is queued or being closed. One mutex guards the queue, the closing count and
 * both flags.
 */
#include "platform/background_closer.h"

#include <unistd.h>

namespace js {

BackgroundCloser::~BackgroundCloser() {
  Drain();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  workers_.clear();  // joins each
}

void BackgroundCloser::Close(int fd) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!started_) {
    started_ = true;
    for (size_t i = 0; i < kWorkers; ++i) {
      auto worker = std::make_unique<QuietThread>();
      if (!worker->Start([this] { Work(); })) break;
      workers_.push_back(std::move(worker));
    }
  }
  // No thread could be started, so the caller closes the descriptor itself, outside the lock.
  if (workers_.empty()) {
    lock.unlock();
    ::close(fd);
    return;
  }
  progress_.wait(lock, [this] { return waiting_.size() < kMaxWaiting; });
  waiting_.push_back(fd);
  work_ready_.notify_one();
}

void BackgroundCloser::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  progress_.wait(lock, [this] { return waiting_.empty() && closing_ == 0; });
}

void BackgroundCloser::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (waiting_.empty()) return;  // stopping
    const int fd = waiting_.front();
    waiting_.pop_front();
    // Counted before the lock is released, so Drain cannot take an empty queue for finished work
    // while this descriptor is still open.
    ++closing_;
    progress_.notify_all();
    lock.unlock();
    ::close(fd);
    lock.lock();
    --closing_;
    progress_.notify_all();
  }
}

}  // namespace js
