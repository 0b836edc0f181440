// Helper threads take no signal meant for the program's own thread.
#include "platform/quiet_thread.h"

#include <signal.h>

#include <gtest/gtest.h>

namespace js {
namespace {

TEST(QuietThread, RunsWithEverySignalBlockedAndLeavesTheCallersMask) {
  sigset_t before, after, inside;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &before);
  QuietThread thread;
  ASSERT_TRUE(thread.Start([&] { ::pthread_sigmask(SIG_SETMASK, nullptr, &inside); }));
  thread.Join();
  ::pthread_sigmask(SIG_SETMASK, nullptr, &after);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGTSTP}) {
    EXPECT_TRUE(sigismember(&inside, sig)) << sig;
    EXPECT_EQ(sigismember(&after, sig), sigismember(&before, sig)) << sig;
  }
}

}  // namespace
}  // namespace js
