/*
 * Steers the cube through a chain of states, one row per call of RunRow. In states 0 to 10 a call
 * either does the row's step or, at its limit, only switches state, so each of those changes costs
 * a frame without movement. The rows that count need the counter at 0 on entry. From state 10 on
 * the music's sync byte sets the pace.
 */
#include "parts/cube/movement_script.h"

namespace kalvero::parts::cube {

namespace {
using runtime::AngleAdd;

int16_t Plus(int16_t value, int16_t delta) {
  return static_cast<int16_t>(value + delta);
}
}  // namespace

void MovementScript::RunRow(runtime::ObjectPose& pose, const std::function<uint8_t()>& syncByte,
                            const std::function<void()>& crossFadeStep) {
  switch (state) {
    case 0:  // fly in
      // From -500 it takes 90 frames of 5 to reach -50, and one more to change state.
      if (pose.tz < -50) {
        pose.tz = Plus(pose.tz, 5);
      } else {
        state = 1;
        counter = 0;
      }
      break;
    case 1:  // back off
      if (pose.tz > -150) {
        pose.tz = Plus(pose.tz, -1);
      } else {
        state = 2;
      }
      break;
    case 2:  // come closer, swaying sideways and rolling
      if (pose.tz < -70) {
        pose.tz = Plus(pose.tz, 1);
        pose.roll = AngleAdd(-4, pose.roll);
        pose.tx = static_cast<int16_t>(static_cast<int16_t>(geometry_.SineOf(counter) * 20) >> 8);
        counter = static_cast<uint16_t>(counter + 5);
        // Steps of 5 hit 360 exactly, after 72 frames. The 80 frames from -150 to -70 therefore
        // end on the sine of 35, so tx is not negative and state 3 can count it down to 0.
        if (counter == 360) counter = 0;
      } else {
        state = 3;
        counter = 0;
      }
      break;
    case 3:  // drift back to the middle
      if (pose.tx != 0) {
        pose.tx = Plus(pose.tx, -1);
        pose.roll = AngleAdd(-4, pose.roll);
      } else {
        state = 4;
      }
      break;
    case 4:
      if (counter < 100) {
        pose.pitch = AngleAdd(-4, pose.pitch);
        ++counter;
      } else {
        state = 5;
        counter = 0;
      }
      break;
    case 5:
      if (counter < 100) {
        pose.pitch = AngleAdd(2, pose.pitch);
        ++counter;
      } else {
        state = 6;
        counter = 0;
      }
      break;
    case 6:
      if (counter < 88) {
        pose.yaw = AngleAdd(-15, pose.yaw);
        ++counter;
      } else {
        state = 7;
        counter = 0;
      }
      break;
    case 7:
      if (pose.tz < -50) {
        pose.tz = Plus(pose.tz, 5);
      } else {
        state = 8;
      }
      break;
    case 8:  // hold still
      if (counter < 50) {
        ++counter;
      } else {
        state = 9;
        counter = 0;
      }
      break;
    case 9:
      if (pose.tz > -70) {
        pose.tz = Plus(pose.tz, -5);
      } else {
        state = 10;
        counter = 0;
      }
      break;
    case 10:  // tumble; only frames with the music's signal count
      if (counter < kTumbleFrames) {
        pose.roll = AngleAdd(8, pose.roll);
        pose.pitch = AngleAdd(10, pose.pitch);
        pose.yaw = AngleAdd(6, pose.yaw);
        // Without a signal the cube still turns, but neither the fade nor the count moves on, so
        // the tumble makes exactly 100 fade steps.
        if (syncByte() != 0) {
          crossFadeStep();
          ++counter;
        }
      } else {
        state = 11;
        counter = 0;
      }
      break;
    case 11:  // spin while the byte is 1
      pose.yaw = AngleAdd(6, pose.yaw);
      if (syncByte() != 1) state = 12;
      break;
    case 12:  // recede while it is 2
      // At most 42 steps of 15 take tz from -70 to -700, where it then stays until the byte
      // changes.
      if (pose.tz > -700) pose.tz = Plus(pose.tz, -15);
      if (syncByte() != 2) state = kEndState;
      break;
    case kEndState:
      // Set one frame after state 12 ends, so the last pose is drawn once more.
      endFlag = true;
      break;
    default:
      break;
  }
}

}  // namespace kalvero::parts::cube
