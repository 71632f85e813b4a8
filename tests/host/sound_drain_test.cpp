#include "host/window/sound_drain.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kalvero::host {
namespace {

constexpr int kRate = 44100;
constexpr int64_t kHold = 7056;  // 160 ms at 44.1 kHz
constexpr int64_t kStart = 5 * kSecond;

// The queue as the device drains it, one look at a time.
struct Look {
  int64_t wallAfterStart;
  int64_t queued;
  int64_t left;  // what the drain should say is left to wait
};

struct DrainCase {
  const char* name;
  std::vector<Look> looks;
};

void PrintTo(const DrainCase& c, std::ostream* out) {
  *out << c.name;
}

class SoundDrainTest : public ::testing::TestWithParam<DrainCase> {};

TEST_P(SoundDrainTest, WaitsForTheQueueAndThenForWhatTheDeviceHolds) {
  SoundDrain drain(kRate, kHold);
  for (const Look& look : GetParam().looks) {
    EXPECT_EQ(drain.Left(look.queued, kStart + look.wallAfterStart), look.left)
        << "at " << look.wallAfterStart / kMillisecond << " ms, " << look.queued << " queued";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SoundDrainTest,
    ::testing::Values(
        // 100 ms queued: at least that long; once it is taken, the 160 ms
        // the device holds from that moment, and then nothing.
        DrainCase{"QueueThenHold",
                  {{0, 4410, 100 * kMillisecond},
                   {100 * kMillisecond, 0, 160 * kMillisecond},
                   {200 * kMillisecond, 0, 60 * kMillisecond},
                   {260 * kMillisecond, 0, 0},
                   {400 * kMillisecond, 0, 0}}},
        // Nothing queued: only what the device holds.
        DrainCase{"NothingQueued", {{0, 0, 160 * kMillisecond}, {160 * kMillisecond, 0, 0}}},
        // A queue that stops shrinking is waited for a while, not for ever.
        DrainCase{"StuckQueue",
                  {{0, 4410, 100 * kMillisecond},
                   {kSecond, 4410, 100 * kMillisecond},
                   {3 * kSecond, 4410, 0}}},
        // A queue that keeps shrinking, slowly, is waited for.
        DrainCase{"SlowQueue",
                  {{0, 4410, 100 * kMillisecond},
                   {1500 * kMillisecond, 2205, 50 * kMillisecond},
                   {3000 * kMillisecond, 441, 10 * kMillisecond}}}),
    [](const ::testing::TestParamInfo<DrainCase>& c) { return std::string(c.param.name); });

TEST(SoundDrainTest, NoDeviceOpenWaitsForNothing) {
  SoundDrain drain(0, kHold);
  EXPECT_EQ(drain.Left(4410, kStart), 0);
}

}  // namespace
}  // namespace kalvero::host
