#include "parts/tunnel/tunnel_rings.h"

namespace kalvero::parts::tunnel {

namespace {
constexpr uint16_t kFirstRadius = 15;
constexpr uint16_t kRadiusLimit = 120;
constexpr uint8_t kFirstStep = 10;
constexpr uint16_t kAngleStep = 20;
constexpr uint16_t kPathDelay = 200;
constexpr uint16_t kPathPeriod = 255;

// The low 16 bits of the product, shifted right by 7 with the sign kept: a
// division by 128 rounded toward minus infinity.
int16_t Scaled(int16_t sine, uint16_t d) {
  const auto product = static_cast<int16_t>(sine * d);
  return static_cast<int16_t>(product >> 7);
}
}  // namespace

void TunnelRings::AddRingPoint(int16_t cx, int16_t cy, uint16_t d, uint16_t angle) {
  // BuildRings adds exactly 180; a further point would have no place.
  if (RingCount > kPointCount) return;
  RingX[RingCount] = static_cast<int16_t>(cx + 160 + Scaled(tables_.DegreeSine[angle + 90u], d));
  RingY[RingCount] = static_cast<int16_t>(cy + 100 + Scaled(tables_.DegreeSine[angle], d));
  RingCount = static_cast<uint8_t>(RingCount + 1);
}

void TunnelRings::BuildRings(uint16_t a, uint16_t b) {
  RingCount = 1;
  uint16_t d = kFirstRadius;
  RingStep = kFirstStep;
  while (d < kRadiusLimit) {
    // The deeper the ring, the further back along the path its centre lies.
    const auto xIndex =
        static_cast<uint16_t>(static_cast<uint16_t>(kPathDelay - d + b) % kPathPeriod);
    const auto yIndex =
        static_cast<uint16_t>(static_cast<uint16_t>(kPathDelay - d + a) % kPathPeriod);
    for (uint16_t angle = 0; angle < 360; angle = static_cast<uint16_t>(angle + kAngleStep)) {
      AddRingPoint(tables_.CentreXTable[xIndex], tables_.CentreYTable[yIndex], d, angle);
    }
    d = static_cast<uint16_t>(d + RingStep);
    if (d % 3 == 0) RingStep = static_cast<uint8_t>(RingStep + 1);
  }
}

}  // namespace kalvero::parts::tunnel
