#include "host/window/pacer.h"

#include <gtest/gtest.h>

namespace kalvero::host {
namespace {

constexpr int64_t kFrame = 14'268'000;

TEST(PacerTest, SleepsUntilTheWallClockReachesTheFrame) {
  Pacer pacer;
  const int64_t wall0 = 5'000'000'000;
  EXPECT_EQ(pacer.SleepBefore(0, wall0), 0);
  // The machine computed the next frame in 2 ms: wait the rest.
  EXPECT_EQ(pacer.SleepBefore(kFrame, wall0 + 2'000'000), kFrame - 2'000'000);
  // On time: no sleep.
  EXPECT_EQ(pacer.SleepBefore(2 * kFrame, wall0 + 2 * kFrame), 0);
}

TEST(PacerTest, CatchesUpSmallLagsButDropsTheDebtOfAStall) {
  Pacer pacer(4 * kFrame);
  const int64_t wall0 = 1'000'000;
  pacer.SleepBefore(0, wall0);
  // Three frames late: kept, so the next frames come without sleeping.
  EXPECT_EQ(pacer.SleepBefore(kFrame, wall0 + 4 * kFrame), 0);
  EXPECT_EQ(pacer.stalls(), 0);
  EXPECT_EQ(pacer.SleepBefore(5 * kFrame, wall0 + 4 * kFrame), kFrame);
  // A window drag holds the host for two seconds.
  const int64_t afterDrag = wall0 + 5 * kFrame + 2'000'000'000;
  EXPECT_EQ(pacer.SleepBefore(6 * kFrame, afterDrag), 0);
  EXPECT_EQ(pacer.stalls(), 1);
  // From there the show goes on at its pace, not faster.
  EXPECT_EQ(pacer.SleepBefore(7 * kFrame, afterDrag + 1'000'000), kFrame - 1'000'000);
}

TEST(PacerTest, RunsAheadByItsLeadThenWaitsUntilOnTime) {
  Pacer pacer(4 * kFrame, 2 * kFrame);
  const int64_t wall0 = 3'000'000'000;
  pacer.SleepBefore(0, wall0);
  // Frames computed at once: up to two frames ahead the machine goes on.
  EXPECT_EQ(pacer.SleepBefore(kFrame, wall0 + 100'000), 0);
  EXPECT_EQ(pacer.SleepBefore(2 * kFrame, wall0 + 200'000), 0);
  // Further ahead it waits, and then until the frame is due, not just until
  // it is within the lead again.
  EXPECT_EQ(pacer.SleepBefore(3 * kFrame, wall0 + 300'000), 3 * kFrame - 300'000);
  EXPECT_EQ(pacer.SleepBefore(3 * kFrame, wall0 + 3 * kFrame), 0);
  EXPECT_EQ(pacer.stalls(), 0);
}

}  // namespace
}  // namespace kalvero::host
