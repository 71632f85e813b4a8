#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "tests/support/unchained_reference.h"

namespace kalvero::testing {

// The tunnel written out from its description, one frame at a time, with
// plain integers and floating point where the part has tables.
inline constexpr std::array<int, 10> kTunnelRadii{15, 25, 35, 45, 56, 67, 78, 90, 103, 116};

inline int NearestAwayFromZero(double v) {
  return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

struct TunnelPoint {
  int x = 0, y = 0;
};

// Points 1..180 (entry 0 unused) for the path phases a and b.
inline std::array<TunnelPoint, 181> ReferenceRingPoints(int a, int b) {
  std::array<TunnelPoint, 181> points{};
  int k = 1;
  for (int d : kTunnelRadii) {
    const int cx =
        NearestAwayFromZero(60 * std::cos(((200 - d + b) % 255) * std::numbers::pi / 128));
    const int cy =
        NearestAwayFromZero(45 * std::sin(((200 - d + a) % 255) * std::numbers::pi / 128));
    for (int j = 0; j < 18; ++j) {
      const double angle = 20 * j * std::numbers::pi / 180;
      const int cosine = NearestAwayFromZero(128 * std::cos(angle));
      const int sine = NearestAwayFromZero(128 * std::sin(angle));
      // Divided by 128, rounded toward minus infinity.
      points[static_cast<size_t>(k)] = {cx + 160 + static_cast<int>(std::floor(cosine * d / 128.0)),
                                        cy + 100 + static_cast<int>(std::floor(sine * d / 128.0))};
      ++k;
    }
  }
  return points;
}

class TunnelReference {
 public:
  // One frame: rings for the current phases, phases moved on, pages flipped,
  // the picture drawn into the page not shown.
  void Frame() {
    auto p = ReferenceRingPoints(a_, b_);
    b_ = b_ % 255 + 8;
    a_ = a_ % 255 + 10;
    drawPage = drawPage == 32000 ? 0 : 32000;
    for (int k = 163; k <= 180; ++k) {
      minX = std::min(minX, p[k].x);
      maxX = std::max(maxX, p[k].x);
      minY = std::min(minY, p[k].y);
      maxY = std::max(maxY, p[k].y);
    }

    int colour = 47;
    auto fill = [&](TunnelPoint u, TunnelPoint v, TunnelPoint w) {
      memory.Triangle(u.x, u.y, v.x, v.y, w.x, w.y, static_cast<uint8_t>(colour), drawPage);
    };
    for (int ring = 1; ring <= 9; ++ring) {
      const int far = 18 * (ring - 1);  // point 0 of the farther ring of the band
      for (int j = 1; j <= 18; ++j) {
        const int next = j == 18 ? 1 : j + 1;
        fill(p[far + j], p[far + next], p[far + 18 + j]);
        fill(p[far + next], p[far + 18 + j], p[far + 18 + next]);
      }
      --colour;
    }

    auto clamp = [&](int k) {
      p[k].x = std::clamp(p[k].x, 0, 319);
      p[k].y = std::clamp(p[k].y, 0, 199);
    };
    const TunnelPoint topLeft{0, 0}, topRight{319, 0}, bottomLeft{0, 199}, bottomRight{319, 199};
    // Each edge middle of the screen: its near-ring point, the two corner
    // fills, then the fan to the next edge's corner.
    struct Edge {
      int first;
      TunnelPoint middle, cornerA, cornerB, fanCorner;
      int last;
    };
    const Edge edges[] = {
        {163, {319, 100}, topRight, bottomRight, bottomRight, 166},
        {167, {160, 199}, bottomRight, bottomLeft, bottomLeft, 171},
        {172, {0, 100}, topLeft, bottomLeft, topLeft, 176},
        {177, {160, 0}, topLeft, topRight, topRight, 179},
    };
    for (const Edge& e : edges) {
      clamp(e.first);
      fill(p[e.first], e.middle, e.cornerA);
      fill(p[e.first], e.middle, e.cornerB);
      for (int k = e.first; k <= e.last; ++k) {
        clamp(k);
        fill(p[k], p[k + 1], e.fanCorner);
      }
    }
    clamp(180);
    fill(p[180], p[163], topRight);
  }

  UnchainedMemory memory;
  uint16_t drawPage = 0;
  // How far the near ring reached, before clamping, over all frames.
  int minX = 1000, maxX = -1000, minY = 1000, maxY = -1000;

 private:
  int a_ = 90, b_ = 30;
};

}  // namespace kalvero::testing
