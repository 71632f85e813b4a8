#pragma once
#include <array>
#include <cstdint>

#include "runtime/geometry/geometry.h"

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {
class RandomGenerator;
}

namespace kalvero::parts::title {

// A field of stars flying toward the viewer, drawn pixel by pixel into the
// sky of an unchained page and erased again in place.  A star shows only on
// sky (colours 0 and 10); the erase takes back only star colours, so the
// pictures under the stars are never redrawn.
class StarTunnel {
 public:
  static constexpr int kStarCount = 99;
  static constexpr uint8_t kSkyDark = 0;
  static constexpr uint8_t kSkyLight = 10;
  // Drift stays within -90..90 either way.
  static constexpr int16_t kDriftLimit = 90;
  static constexpr int16_t kResetAge = 100;

  struct TunnelStar {
    int16_t px = 0;  // only the low bytes count, as signed bytes
    int16_t py = 0;
    int16_t age = 0;
  };
  struct ScreenPoint {
    int16_t sx = 0;
    int16_t sy = 0;
  };
  enum class Pass { kDraw, kErase };

  StarTunnel(Machine& pc, const runtime::Geometry& geometry, runtime::RandomGenerator& random)
      : pc_(pc), geometry_(geometry), random_(random) {}

  // The module's start-up: the generator seeded from the clock, every star
  // reset, the first drift direction drawn.
  void TunnelStartUp();
  // Star i (0-based) anew at age 1, px and py in -250..249.
  void TunnelReset(int i);
  // Projects every star once, so the first erase has positions to work on.
  void TunnelPrime(uint16_t start);
  // Every star in order: rotated, projected and then drawn or erased in the
  // page at `start`; a star off the screen or too old starts over instead.
  void TunnelPass(uint16_t start, Pass pass);
  // Every star ages by tunnelAgeStep; then the field drifts one step.
  void TunnelAdvance();
  // The pixel at plane x mod 4, byte start + 80 y + x div 4, read first.
  void TunnelPlot(int16_t x, int16_t y, uint16_t start, uint8_t colour);
  void TunnelErase(int16_t x, int16_t y, uint16_t start);

  std::array<TunnelStar, kStarCount> tunnelStars{};
  std::array<ScreenPoint, kStarCount> tunnelScreen{};
  runtime::ObjectPose tunnelPose{0, 0, 0, 0, 0, -130};
  uint8_t tunnelColourBase = 144;
  uint8_t tunnelAgeStep = 1;
  uint8_t tunnelDirection = 1;  // 1..8
  uint8_t tunnelDriftSpeed = 1;

 private:
  // One star's rotation and projection into tunnelScreen; with keepAtZeroZ
  // a Z of 0 leaves the star's last screen position.
  void Project(int i, bool keepAtZeroZ);
  uint8_t ReadPixel(int16_t x, uint16_t at);
  void WritePixel(int16_t x, uint16_t at, uint8_t colour);
  void Drift();

  Machine& pc_;
  const runtime::Geometry& geometry_;
  runtime::RandomGenerator& random_;
};

}  // namespace kalvero::parts::title
