// One run at a time: a run holds an exclusive kernel lock on its program
// directory (the lock file JUNKSIFT.LCK there) and on the mail directory
// it changes (the directory itself) for its whole life.  The kernel drops
// the locks when the process ends in any way, kill -9 included, so a
// killed run never blocks the next one.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/host.h"

namespace js {

inline constexpr char kLockFileName[] = "JUNKSIFT.LCK";

// Takes the lock on path (Host::TryLock), waiting up to wait_seconds
// while another process holds it; on_wait runs once, when the wait
// begins.  The wait also ends when a stop signal comes.  Returns ok with
// *lock held, kDosLockViolation when the lock stayed taken, or the
// failure that made locking impossible.
Status LockWithWait(Host& host, const std::string& path, int wait_seconds,
                    const std::function<void()>& on_wait, std::unique_ptr<HeldLock>* lock);

// "* Another JUNKSIFT run holds PATH: waiting up to N seconds".
std::string WaitingForLockLine(const std::string& path, int wait_seconds);
// "! Another JUNKSIFT run holds PATH: gave up after N seconds".
std::string LockTakenLine(const std::string& path, int wait_seconds);
// "! Cannot lock PATH: <reason>".
std::string CannotLockLine(const std::string& path, const Status& failure);

}  // namespace js
