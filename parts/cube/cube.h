#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/program.h"
#include "runtime/geometry/geometry.h"

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {
class FrameTimer;
class PaletteCrossFade;
class PlayerLink;
}  // namespace kalvero::runtime

namespace kalvero::parts::cube {

// The player's sync byte that ends the tumble and the part.
inline constexpr uint8_t kCubeSync = 2;
inline constexpr uint8_t kExitNoPlayer = 1;
inline constexpr int16_t kStartDistance = -500;

// The two pictures in the data container and the lengths the loader asks for.
inline constexpr uint32_t kFaceOffset = 460617;
inline constexpr uint16_t kFaceLength = 18068;
inline constexpr uint32_t kSecondOffset = 411281;
inline constexpr uint16_t kSecondLength = 50615;

// KALVERO.002: a cube textured with one picture that cross-fades into
// another, flying to the music's sync byte 2.  It draws in the mode 13h the
// part before it leaves.
class CubePart : public Program {
 public:
  void Main(Machine& pc, std::string_view commandTail) override;

 private:
  // The frame loop with its movement script, until the script's end state.
  void RunCubeScene(Machine& pc, runtime::PlayerLink& link, runtime::FrameTimer& timer,
                    runtime::PaletteCrossFade& crossFade);

  std::optional<runtime::Geometry> geometry_;
  runtime::ObjectPose pose_;
  uint16_t cubeTexture_ = 0;
  uint16_t frameBuffer_ = 0;
};

std::unique_ptr<Program> MakeProgram();

}  // namespace kalvero::parts::cube
