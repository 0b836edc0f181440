/*
 * Tries the lock at once, then polls every kPollMilliseconds until it is free, the time is up or a
 * stop signal comes; the line functions word what the operator is told.
 */
#include "run/run_lock.h"

namespace js {

namespace {

constexpr int kPollMilliseconds = 250;

}  // namespace

Status LockWithWait(Host& host, const std::string& path, int wait_seconds,
                    const std::function<void()>& on_wait, std::unique_ptr<HeldLock>* lock) {
  Status status = host.TryLock(path, lock);
  if (!status.IsLockViolation()) return status;
  if (on_wait) on_wait();
  // A wait of 10 seconds gives 40 polls; 0 gives none, yet on_wait still runs before the first
  // violation is returned.
  const long polls = static_cast<long>(wait_seconds) * 1000 / kPollMilliseconds;
  for (long i = 0; i < polls && host.StopSignal() == 0; ++i) {
    host.Delay(kPollMilliseconds);
    status = host.TryLock(path, lock);
    if (!status.IsLockViolation()) return status;
  }
  return status;
}

std::string WaitingForLockLine(const std::string& path, int wait_seconds) {
  return "* Another JUNKSIFT run holds " + path + ": waiting up to " +
         std::to_string(wait_seconds) + " seconds";
}

std::string LockTakenLine(const std::string& path, int wait_seconds) {
  return "! Another JUNKSIFT run holds " + path + ": gave up after " +
         std::to_string(wait_seconds) + " seconds";
}

std::string CannotLockLine(const std::string& path, const Status& failure) {
  return "! Cannot lock " + path + ": " + ReasonText(failure);
}

}  // namespace js
