#pragma once
#include <array>
#include <cstdint>

#include "parts/emblem/emblem_model.h"
#include "parts/emblem/emblem_stage.h"

namespace kalvero::runtime {
class FrameTimer;
class RandomGenerator;
}  // namespace kalvero::runtime

namespace kalvero::parts::emblem {

inline constexpr size_t kPieceCount = 2 * kWallFaces;
// Fewer piece corners than this strictly inside the screen end a burst.
inline constexpr uint8_t kMinCornersOnScreen = 3;

// One flying triangle: its pose, its drift and its spin, eleven words in this order.
struct BurstPiece {
  int16_t yaw = 0, pitch = 0, roll = 0;
  int16_t tx = 0, ty = 0, tz = 0;
  int16_t vx = 0, vy = 0;
  int16_t yawSpeed = 0, pitchSpeed = 0, rollSpeed = 0;
};

// The model points of piece `piece` (1..32): wall face i gives pieces 2i - 1
// (p1, p2, p3) and 2i (p1, p3, p4).
std::array<ModelPoint, 3> PieceTriangle(uint8_t piece);

// The emblem's side walls flying apart as 32 triangles, one frame per timer tick.
class EmblemBurst {
 public:
  EmblemBurst(EmblemStage& stage, runtime::FrameTimer& timer, runtime::RandomGenerator& random)
      : stage_(stage), timer_(timer), random_(random) {}

  // Fresh pieces at the emblem's pose, with the next draws of the generator.
  void SetUpBurst();
  // count > 0: fresh pieces and count + 1 frames; 0: fresh pieces until they
  // have left the screen; count < 0: the same pieces backwards for -count + 1
  // frames.  A count run ends early too once the pieces have left.
  void RunBurst(int16_t count);
  // Draws every piece on the draw page and moves it on; returns how many of
  // the 96 corners lay strictly inside the screen.
  uint8_t DrawPieces();

  std::array<std::array<ModelPoint, 3>, kPieceCount> triangles{};
  std::array<BurstPiece, kPieceCount> pieces{};
  std::array<std::array<RotatedPoint, 3>, kPieceCount> rotated{};
  std::array<std::array<ScreenPoint, 3>, kPieceCount> projected{};
  std::array<uint8_t, kPieceCount> faceColour{};
  // Frames of the burst last run.
  uint16_t frameCounter = 0;

 private:
  // A drift of 2 or 3 either way.
  int16_t DrawDrift();
  // The flip as the burst makes it: start address in the retrace, then the
  // next blanking and the next timer tick.
  void ShowDrawPage();

  EmblemStage& stage_;
  runtime::FrameTimer& timer_;
  runtime::RandomGenerator& random_;
};

}  // namespace kalvero::parts::emblem
