#include "platform/quiet_thread.h"

#include <signal.h>

#include <utility>

namespace js {

bool QuietThread::Start(std::function<void()> work) {
  Join();
  work_ = std::move(work);
  sigset_t all, old;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &old);  // the new thread inherits it
  started_ = ::pthread_create(&id_, nullptr, &QuietThread::Run, this) == 0;
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (!started_) work_ = nullptr;
  return started_;
}

void QuietThread::Join() {
  if (!started_) return;
  ::pthread_join(id_, nullptr);
  started_ = false;
  work_ = nullptr;
}

void* QuietThread::Run(void* self) {
  static_cast<QuietThread*>(self)->work_();
  return nullptr;
}

}  // namespace js
