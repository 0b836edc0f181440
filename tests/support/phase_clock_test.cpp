#include "support/phase_clock.h"

#include <gtest/gtest.h>

namespace js {
namespace {

// A clock that advances 1 ms each time it is read.
int64_t ticks = 0;
int64_t Tick() { return ticks += 1'000'000; }

TEST(PhaseClockTest, ScopesChargeTheirPhaseAndRestoreTheOuterOne) {
  ticks = 0;
  PhaseClock clock;
  clock.Enable(Tick);                    // read at 1 ms
  clock.Switch(Phase::kWalk);            // 2: start got 1 ms
  {
    PhaseScope test(clock, Phase::kTest);  // 3: walk 1 ms
    {
      PhaseScope file(clock, Phase::kFile);  // 4: test 1 ms
    }                                        // 5: file 1 ms
  }                                          // 6: test 2 ms
  EXPECT_EQ(clock.Spent(Phase::kStart), 1'000'000);
  EXPECT_EQ(clock.Spent(Phase::kTest), 2'000'000);
  EXPECT_EQ(clock.Spent(Phase::kFile), 1'000'000);
  // Back in walk: the report accounts it up to now (7: walk 2 ms).
  EXPECT_EQ(clock.Report(),
            "phases start 0.001 walk 0.002 read 0.000 test 0.002 file 0.001 rewrite 0.000 "
            "sync 0.000 replace 0.000 end 0.000 total 0.006");
}

TEST(PhaseClockTest, AClockThatIsOffNeverReadsTheTime) {
  PhaseClock clock;
  {
    PhaseScope scope(clock, Phase::kSync);
  }
  EXPECT_FALSE(clock.enabled());
  EXPECT_EQ(clock.Spent(Phase::kSync), 0);
}

}  // namespace
}  // namespace js
