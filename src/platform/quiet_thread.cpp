#include "platform/quiet_thread.h"

#include <signal.h>

#include <memory>
#include <utility>

namespace js {

bool QuietThread::Start(std::function<void()> work) {
  Join();
  // The thread owns its work: it stays valid after a Detach.
  auto owned = std::make_unique<std::function<void()>>(std::move(work));
  sigset_t all, old;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &old);  // the new thread inherits it
  started_ = ::pthread_create(&id_, nullptr, &QuietThread::Run, owned.get()) == 0;
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (started_) (void)owned.release();
  return started_;
}

void QuietThread::Join() {
  if (!started_) return;
  ::pthread_join(id_, nullptr);
  started_ = false;
}

void QuietThread::Detach() {
  if (!started_) return;
  ::pthread_detach(id_);
  started_ = false;
}

void* QuietThread::Run(void* work) {
  std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(work));
  (*owned)();
  return nullptr;
}

}  // namespace js
