#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "parts/title/logo_points.h"
#include "platform/memory.h"
#include "runtime/geometry/geometry.h"

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {
class FrameTimer;
class PlayerLink;
class RandomGenerator;
class Video;
}  // namespace kalvero::runtime

namespace kalvero::parts::title {

// The player's sync byte that scatters the logo.
inline constexpr uint8_t kScatterSync = 1;

struct RotatedPoint {
  int16_t X = 0, Y = 0, Z = 0;
};
struct ScreenPoint {
  int16_t sx = 0, sy = 0;
};

enum class ScatterDirection : uint8_t { kLeft, kUpLeft, kUp, kUpRight, kRight };

// Draws a logo point at `at` (top-left corner) with the sprite of its depth:
// the 9 x 9 ball for -134..-95, 7 x 7 for -173..-135, 5 x 5 for -210..-174,
// and the 2 x 2 dot for any other Z.
void DrawLogoPoint(SegmentView destination, ScreenPoint at, int16_t Z);
// Ascending Z, whole records moved: a quicksort about the middle element.
void SortByDepth(std::span<RotatedPoint> points);

// The group's name in dots: flies in, spins, faces the viewer and tumbles
// over the mirroring title logo until sync byte 1, then scatters.
class DotLogo {
 public:
  DotLogo(Machine& pc, const runtime::Geometry& geometry, runtime::RandomGenerator& random,
          runtime::PlayerLink& link, runtime::Video& video, runtime::FrameTimer& timer);

  void Reset();
  // The whole effect, until logoDone; needs the frame timer installed.
  void Run(uint16_t bufferA, uint16_t bufferB);

  // One frame's points: rotated, sorted, projected and drawn into `bufferB`.
  void DrawPoints(uint16_t bufferB);
  // The choreography's step after a frame, for every state but the scatter.
  void StepState();
  // Seeds the generator from the clock, then a direction and a speed per point.
  void ScatterStart();
  // One frame of the scatter, drawn, composed and waited for; true in the
  // frame in which the last point has left.
  bool ScatterFrame(uint16_t bufferA, uint16_t bufferB);

  runtime::ObjectPose logoPose{180, 0, 0, 0, 0, -1250};
  std::array<RotatedPoint, kLogoPointCount> logoRotated{};
  std::array<ScreenPoint, kLogoPointCount> logoScreen{};
  uint16_t logoState = 0;
  bool logoDone = false;

  std::array<ScatterDirection, kLogoPointCount> direction{};
  std::array<int16_t, kLogoPointCount> speed{};
  std::array<bool, kLogoPointCount> hasLeft{};
  uint16_t pointsLeft = 0;

 private:
  void LogoScatter(uint16_t bufferA, uint16_t bufferB);
  // Moves point i by its direction; true when it leaves the screen now.
  bool MoveScatterPoint(size_t i);

  Machine& pc_;
  const runtime::Geometry& geometry_;
  runtime::RandomGenerator& random_;
  runtime::PlayerLink& link_;
  runtime::Video& video_;
  runtime::FrameTimer& timer_;
};

}  // namespace kalvero::parts::title
