/*
 * Moves the emblem's pose by one step per call, following a chain of states held in
 * EmblemChoreography. In states 0 to 6 a frame either moves the pose or only enters the next
 * state; state 7 has no way out and spins on. The counter is a single byte shared by the sway and
 * the timed turns, so each use needs it at 0 on entry.
 */
#include "parts/emblem/choreography.h"

namespace kalvero::parts::emblem {

namespace {

int16_t Add(int16_t a, int b) {
  return static_cast<int16_t>(a + b);
}

// Callers pass false for resetCounter where the counter is already 0, because the state being left
// does not use it.
void Enter(EmblemChoreography& choreography, uint8_t state, bool resetCounter) {
  choreography.state = state;
  if (resetCounter) choreography.counter = 0;
}

}  // namespace

void StepEmblemChoreography(EmblemChoreography& c, runtime::ObjectPose& pose,
                            const runtime::Geometry& geometry) {
  using runtime::AngleAdd;
  switch (c.state) {
    case 0:  // approach from far away
      if (pose.tz < -125) {
        pose.tz = Add(pose.tz, 5);
      } else {
        Enter(c, 1, true);
      }
      break;
    case 1:  // back off a little
      if (pose.tz > -150) {
        pose.tz = Add(pose.tz, -1);
      } else {
        Enter(c, 2, false);
      }
      break;
    case 2:  // forward again, swaying sideways and turning
      if (pose.tz < -125) {
        pose.tz = Add(pose.tz, 1);
        pose.roll = AngleAdd(-4, pose.roll);
        pose.tx = static_cast<int16_t>(static_cast<int16_t>(geometry.SineOf(c.counter) * 20) >> 8);
        // 25 frames lead from -150 to -125, so the counter ends at 125, inside a byte. The last
        // sine used is that of 120, which leaves tx at or above 0 for state 3 to count down.
        c.counter = static_cast<uint8_t>(c.counter + 5);
      } else {
        Enter(c, 3, true);
      }
      break;
    case 3:  // drift back to the middle
      if (pose.tx != 0) {
        pose.tx = Add(pose.tx, -1);
        pose.roll = AngleAdd(-4, pose.roll);
      } else {
        Enter(c, 4, false);
      }
      break;
    case 4:  // tip one way
      if (c.counter < 100) {
        pose.pitch = AngleAdd(-4, pose.pitch);
        c.counter = static_cast<uint8_t>(c.counter + 1);
      } else {
        Enter(c, 5, true);
      }
      break;
    case 5:  // and back the other way
      if (c.counter < 100) {
        pose.pitch = AngleAdd(2, pose.pitch);
        c.counter = static_cast<uint8_t>(c.counter + 1);
      } else {
        Enter(c, 6, true);
      }
      break;
    case 6:  // fast yaw
      if (c.counter < 88) {
        pose.yaw = AngleAdd(-15, pose.yaw);
        c.counter = static_cast<uint8_t>(c.counter + 1);
      } else {
        Enter(c, kLastChoreographyState, true);
      }
      break;
    case kLastChoreographyState:
      pose.roll = AngleAdd(-15, pose.roll);
      pose.pitch = AngleAdd(1, pose.pitch);
      break;
    default:  // no row: nothing moves
      break;
  }
}

}  // namespace kalvero::parts::emblem
