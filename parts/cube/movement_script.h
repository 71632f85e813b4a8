#pragma once
#include <cstdint>
#include <functional>

#include "runtime/geometry/geometry.h"

namespace kalvero::parts::cube {

// The cube's flight, one row of the script per frame: fly in, back off, sway
// in, pitch, spin, hold, tumble while the texture cross-fades, spin and
// recede on the music's signal, then end.
class MovementScript {
 public:
  static constexpr uint8_t kEndState = 13;
  // The counted frames of the tumble.
  static constexpr uint16_t kTumbleFrames = 100;

  explicit MovementScript(const runtime::Geometry& geometry) : geometry_(geometry) {}

  // Runs the row of the current state on the pose.  syncByte reads sync byte
  // 2 when the row needs it; crossFadeStep is the texture's next fade step.
  void RunRow(runtime::ObjectPose& pose, const std::function<uint8_t()>& syncByte,
              const std::function<void()>& crossFadeStep);

  uint8_t state = 0;
  uint16_t counter = 0;
  bool endFlag = false;

 private:
  const runtime::Geometry& geometry_;
};

}  // namespace kalvero::parts::cube
