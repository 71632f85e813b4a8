/*
 * Steps the emblem's choreography one call at a time and checks how long each state lasts, where
 * it leaves the pose, and how the sway is computed. The fixture holds the state and pose that
 * successive calls change, so each test plays the states in order from the start pose unless it
 * sets both itself. A call that changes the state is taken as that state's end, which is how the
 * tests separate moving frames from transition frames.
 */
#include "parts/emblem/choreography.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "platform/machine.h"
#include "runtime/geometry/geometry.h"

namespace kalvero::parts::emblem {
namespace {

// The remainder keeps the sign of a negative angle, hence the second step: -400 leaves -40, then
// 320.
int Degrees(int angle) {
  return ((angle % 360) + 360) % 360;
}

class ChoreographyTest : public ::testing::Test {
 protected:
  // One call; returns whether the state stayed (the action ran).
  bool Step() {
    const uint8_t before = choreography_.state;
    StepEmblemChoreography(choreography_, pose_, geometry_);
    return choreography_.state == before;
  }

  // Declared before the geometry, whose initialiser takes it.
  Machine pc_;
  runtime::Geometry geometry_{pc_};
  EmblemChoreography choreography_;
  runtime::ObjectPose pose_{0, 0, 0, 0, 0, -500};
};

TEST_F(ChoreographyTest, FramesOfEachStateFromTheStartPose) {
  // Frames with the action running; each state then takes one more frame
  // for its transition alone.
  const std::array<int, 7> kActionFrames{75, 25, 25, 17, 100, 100, 88};
  // The inner loop uses up the transition frame too, so the next pass starts on the new state's
  // first moving frame.
  for (uint8_t state = 0; state < kActionFrames.size(); ++state) {
    ASSERT_EQ(choreography_.state, state);
    int actions = 0;
    while (Step()) {
      ++actions;
      // Turns a state that never ends into a failure instead of a hang.
      ASSERT_LE(actions, 1000) << "state " << int{state} << " never ends";
    }
    EXPECT_EQ(actions, kActionFrames[state]) << "state " << int{state};
  }
  EXPECT_EQ(choreography_.state, kLastChoreographyState);
  // The spin never ends.
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(Step());
}

TEST_F(ChoreographyTest, PoseAtTheEndOfEachState) {
  struct Expected {
    int16_t yaw, pitch, roll, tx, tz;
  };
  // The approach to -125, back to -150, forward to -125 turning 4 degrees a
  // frame for 25 + 17 frames; pitch -400 then +200; yaw -15 x 88.
  const std::array<Expected, 7> kAfter{{
      {0, 0, 0, 0, -125},
      {0, 0, 0, 0, -150},
      {0, 0, static_cast<int16_t>(Degrees(-4 * 25)), 17, -125},
      {0, 0, static_cast<int16_t>(Degrees(-4 * 42)), 0, -125},
      {0, static_cast<int16_t>(Degrees(-400)), 192, 0, -125},
      {0, static_cast<int16_t>(Degrees(-400 + 200)), 192, 0, -125},
      {static_cast<int16_t>(Degrees(-15 * 88)), 160, 192, 0, -125},
  }};
  // The third state ends with tx 17 because its 25th frame has the angle 120: 221 * 20 = 4420,
  // shifted to 17. That is also why the next state needs 17 frames to bring it back to 0.
  for (uint8_t state = 0; state < kAfter.size(); ++state) {
    while (choreography_.state == state) Step();
    const Expected& e = kAfter[state];
    EXPECT_EQ(pose_.yaw, e.yaw) << "state " << int{state};
    EXPECT_EQ(pose_.pitch, e.pitch) << "state " << int{state};
    EXPECT_EQ(pose_.roll, e.roll) << "state " << int{state};
    EXPECT_EQ(pose_.tx, e.tx) << "state " << int{state};
    EXPECT_EQ(pose_.ty, 0) << "state " << int{state};
    EXPECT_EQ(pose_.tz, e.tz) << "state " << int{state};
  }
  // The spin: roll -15, pitch +1, wrapped into 0..359.
  for (int i = 1; i <= 30; ++i) {
    // Thirty frames take roll through its wrap: 12 after the twelfth, 357 after the thirteenth.
    Step();
    EXPECT_EQ(pose_.roll, Degrees(192 - 15 * i));
    EXPECT_EQ(pose_.pitch, Degrees(160 + i));
  }
}

TEST_F(ChoreographyTest, TheSwayFollowsTheSineOfTheCounterInStepsOfFive) {
  while (choreography_.state != 2) Step();
  std::vector<int16_t> sway;
  while (choreography_.state == 2) {
    Step();
    // Leaves out the transition frame, which has no sway value of its own.
    if (choreography_.state == 2) sway.push_back(pose_.tx);
  }
  ASSERT_EQ(sway.size(), 25u);
  int16_t widest = 0;
  for (size_t k = 0; k < sway.size(); ++k) {
    // The sine is rounded to an integer before it is scaled, as the shift would otherwise start
    // from a different product. The peak is at k = 18, 90 degrees: 255 * 20 = 5100, shifted to 19.
    const long sine = std::lround(255 * std::sin(5.0 * static_cast<double>(k) * M_PI / 180));
    EXPECT_EQ(sway[k], (sine * 20) >> 8) << "frame " << k;
    widest = std::max(widest, sway[k]);
  }
  EXPECT_EQ(widest, 19);
}

TEST_F(ChoreographyTest, AStateAndCounterMidWayCarryOn) {
  // Scene 2 goes on with what scene 1 left: state 4, 40 frames of pitch done.
  choreography_ = {4, 40};
  pose_ = {0, 100, 0, 0, 0, -125};
  int actions = 0;
  while (Step()) ++actions;
  // The state runs 100 moving frames in all, so 40 already counted leave 60. Pitch goes from 100
  // to -140, which is 220.
  EXPECT_EQ(actions, 60);
  EXPECT_EQ(pose_.pitch, Degrees(100 - 4 * 60));
  EXPECT_EQ(choreography_.state, 5);
  EXPECT_EQ(choreography_.counter, 0);
}

}  // namespace
}  // namespace kalvero::parts::emblem
