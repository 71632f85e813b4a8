#pragma once
#include <array>
#include <cstdint>

#include "parts/tunnel/tunnel_tables.h"

namespace kalvero::parts::tunnel {

inline constexpr int kRings = 10;
inline constexpr int kRingPoints = 18;
inline constexpr int kPointCount = kRings * kRingPoints;

// The ten rings of the frame, far to near: ring r (1..10) owns points
// 18 (r - 1) + 1 to 18 r, point j of a ring at 20 (j - 1) degrees, clockwise
// on the screen from the rightmost point.
class TunnelRings {
 public:
  explicit TunnelRings(const TunnelTables& tables) : tables_(tables) {}

  // A point at distance d from (160 + cx, 100 + cy) at `angle` degrees (0..340).
  void AddRingPoint(int16_t cx, int16_t cy, uint16_t d, uint16_t angle);
  // All 180 points for the path phases a (up and down) and b (across).
  void BuildRings(uint16_t a, uint16_t b);

  // Numbered from 1, as the points are; entry 0 is not used.
  std::array<int16_t, kPointCount + 1> RingX{};
  std::array<int16_t, kPointCount + 1> RingY{};
  uint8_t RingCount = 1;
  uint8_t RingStep = 10;

 private:
  const TunnelTables& tables_;
};

}  // namespace kalvero::parts::tunnel
