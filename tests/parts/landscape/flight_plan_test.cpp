/*
 * Steps the flight state by hand, with no picture and no timer, and compares altitude, position,
 * heading and phase with values worked out beforehand. The plan tests run a state through the
 * one-time descent and then through the course of eight phases that repeats. The move tests set
 * position and heading directly, so that each sees a single move. The last test checks sine,
 * cosine and rounding by themselves.
 */
#include "parts/landscape/flight_plan.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "parts/landscape/degrees.h"

namespace kalvero::parts::landscape {
namespace {

// One frame of the part's loop, less the picture.
void Frame(FlightState& s) {
  // The remainder keeps the sign, so a heading of -365 becomes -5, not 355, and the step has to
  // accept negative headings.
  s.Heading = static_cast<int16_t>(s.Heading % 360);
  StepFlightPlan(s);
}

// Returns the state as the first frame of phase 1 finds it, so callers start exactly at the
// beginning of a course.
FlightState AfterDescent() {
  FlightState s;
  while (s.FlightPhase == 0) Frame(s);
  return s;
}

TEST(FlightPlanTest, DescentReaches100InThe32ndFrameAndLeavesPhase0InThe32nd) {
  FlightState s;
  for (int frame = 1; frame <= 40; ++frame) {
    // The altitude each frame is drawn with.
    const int expected = frame <= 32 ? 255 - 5 * (frame - 1) : 100;
    // Checked before the step, so frame 1 sees 255 and frame 32 sees 255 - 5 x 31 = 100. The 32nd
    // step changes the phase but not the altitude, so frame 33 is still at 100.
    ASSERT_EQ(s.CameraAltitude, expected) << "frame " << frame;
    ASSERT_EQ(s.FlightPhase, frame <= 32 ? 0 : 1) << "frame " << frame;
    Frame(s);
  }
  FlightState descended = AfterDescent();
  EXPECT_EQ(descended.CameraX, 0);
  EXPECT_EQ(descended.CameraY, 0);
  EXPECT_EQ(descended.Heading, 0);
  EXPECT_EQ(descended.PhaseCounter, 0);
}

// Phase 2, for example, has 15 actions and one frame that moves on, so its -75 comes to -5 an
// action. Phase 8 has no action and only leads back to phase 1.
struct Leg {
  uint8_t phase;
  int frames;  // actions plus the frame that moves on
  int turn;    // heading change over the phase
};

TEST(FlightPlanTest, OneCourseTakes208FramesAndTurnsBy95DegreesToTheLeft) {
  const Leg legs[] = {{1, 11, 0}, {2, 16, -75},  {3, 26, 0}, {4, 36, 105},
                      {5, 36, 0}, {6, 26, -125}, {7, 56, 0}, {8, 1, 0}};
  FlightState s = AfterDescent();
  int total = 0;
  int unwrappedHeading = 0;
  for (const Leg& leg : legs) {
    ASSERT_EQ(s.FlightPhase, leg.phase);
    const int16_t before = s.Heading;
    for (int f = 0; f < leg.frames; ++f) {
      // Checking at each frame catches a phase that ends early; one that runs long fails the check
      // at the top of the next leg. The braces make the phase print as a number, not as a
      // character.
      ASSERT_EQ(s.FlightPhase, leg.phase) << "frame " << f << " of phase " << int{leg.phase};
      Frame(s);
    }
    total += leg.frames;
    unwrappedHeading += leg.turn;
    // No reduction by 360 gets in the way here: over the first course the heading goes from 0 to
    // -75, 30 and -95.
    EXPECT_EQ(s.Heading, before + leg.turn) << "phase " << int{leg.phase};
  }
  EXPECT_EQ(total, 208);
  EXPECT_EQ(s.FlightPhase, 1);
  EXPECT_EQ(s.PhaseCounter, 0);
  EXPECT_EQ(s.Heading, -95);
  EXPECT_EQ(unwrappedHeading, -95);

  // The next course starts from -95 and drifts further below 0.
  for (int f = 0; f < 208; ++f) Frame(s);
  EXPECT_EQ(s.Heading % 360, -190);
}

struct MoveCase {
  int16_t heading, s;
  int16_t dy, dx;
};

TEST(FlightPlanTest, MovesRoundToTheNearestWithHalvesAwayFromZero) {
  const MoveCase cases[] = {
      {0, 5, 5, 0},     {90, 5, 0, 5},   {180, 2, -2, 0},
      {270, 1, 0, -1},  {30, 1, 1, 1},    // cos 0.87, sin exactly 0.5
      {29, 1, 1, 0},                      // sin 0.48
      {60, 1, 1, 1},                      // cos exactly 0.5
      {-30, 1, 1, -1},  {150, 5, -4, 3},  // 5 cos 150 = -4.33, 5 sin 150 = 2.5
      {120, 5, -3, 4},                    // -2.5 and 4.33
      {225, 2, -1, -1}, {45, 1, 1, 1},
  };
  for (const MoveCase& c : cases) {
    FlightState state;
    state.CameraX = 100;
    state.CameraY = -100;
    state.Heading = c.heading;
    MoveBy(state, c.s);
    EXPECT_EQ(state.CameraY, -100 + c.dy) << "heading " << c.heading << " by " << c.s;
    EXPECT_EQ(state.CameraX, 100 + c.dx) << "heading " << c.heading << " by " << c.s;
  }
}

TEST(FlightPlanTest, ANegativeHeadingMovesAsTheSameAnglePlus360) {
  // MoveBy is called without the reduction in Frame, so h = 0 also compares heading 0 with a full
  // 360.
  for (int16_t h = -359; h <= 0; ++h) {
    for (int16_t s : {int16_t{1}, int16_t{2}, int16_t{5}}) {
      FlightState negative, positive;
      negative.Heading = h;
      positive.Heading = static_cast<int16_t>(h + 360);
      MoveBy(negative, s);
      MoveBy(positive, s);
      ASSERT_EQ(negative.CameraX, positive.CameraX) << h << " by " << s;
      ASSERT_EQ(negative.CameraY, positive.CameraY) << h << " by " << s;
    }
  }
}

TEST(FlightPlanTest, CoordinatesWrapIn16Bits) {
  FlightState s;
  s.CameraY = 32766;
  s.CameraX = -32767;
  s.Heading = -90;
  MoveBy(s, 5);
  EXPECT_EQ(s.CameraY, 32766);
  EXPECT_EQ(s.CameraX, 32764);  // -32767 - 5 wraps
  s.Heading = 0;
  MoveBy(s, 5);
  EXPECT_EQ(s.CameraY, -32765);
}

TEST(FlightPlanTest, TheFlightStaysNearItsStartAndComesBackAfter72Courses) {
  // The heading at each course start steps by -95: after 72 courses every
  // multiple of 5 degrees has come once, and opposite courses cancel.
  FlightState s = AfterDescent();
  int maxDistance = 0;
  // 72 x 95 = 6840 = 19 x 360, so the heading is back at a multiple of 360 when the loop ends.
  for (int f = 0; f < 72 * 208; ++f) {
    Frame(s);
    maxDistance = std::max({maxDistance, std::abs(int{s.CameraX}), std::abs(int{s.CameraY})});
  }
  EXPECT_EQ(s.CameraX, 0);
  EXPECT_EQ(s.CameraY, 0);
  EXPECT_EQ(s.FlightPhase, 1);
  EXPECT_LT(maxDistance, 1000);
}

// Exact equality matters at the halves: heading 30 by 1 must give 0.5, which rounds to 1, while a
// sine slightly below it would round to 0.
TEST(DegreesTest, SineAndCosineAreExactWhereTheyAreRational) {
  EXPECT_EQ(SinDegrees(30), 0.5);
  EXPECT_EQ(SinDegrees(150), 0.5);
  EXPECT_EQ(SinDegrees(-30), -0.5);
  EXPECT_EQ(SinDegrees(210), -0.5);
  EXPECT_EQ(CosDegrees(60), 0.5);
  EXPECT_EQ(CosDegrees(-240), -0.5);
  EXPECT_EQ(SinDegrees(90), 1.0);
  EXPECT_EQ(CosDegrees(180), -1.0);
  EXPECT_EQ(CosDegrees(90), 0.0);
  EXPECT_EQ(SinDegrees(360), 0.0);
  EXPECT_NEAR(SinDegrees(47), 0.7313537, 1e-7);
  EXPECT_NEAR(CosDegrees(-47), 0.6819984, 1e-7);
  EXPECT_EQ(RoundHalfAway(-2.5), -3);
  EXPECT_EQ(RoundHalfAway(2.5), 3);
  EXPECT_EQ(RoundHalfAway(-0.4), 0);
}

}  // namespace
}  // namespace kalvero::parts::landscape
