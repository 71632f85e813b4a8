#include "parts/emblem/face_shade.h"

#include <cmath>

namespace kalvero::parts::emblem {

namespace {

int16_t Sub(int16_t a, int16_t b) {
  return static_cast<int16_t>(a - b);
}
int16_t Mul(int16_t a, int16_t b) {
  return static_cast<int16_t>(a * b);
}

// Plus and minus the square root of one half, to eight places.
constexpr double kLightX = 0.70710678;
constexpr double kLightY = 0;
constexpr double kLightZ = -0.70710678;

}  // namespace

int16_t FaceShade(int16_t x1, int16_t y1, int16_t z1, int16_t x2, int16_t y2, int16_t z2,
                  int16_t x3, int16_t y3, int16_t z3) {
  const int16_t ax = Sub(x2, x1), ay = Sub(y2, y1), az = Sub(z2, z1);
  const int16_t bx = Sub(x3, x1), by = Sub(y3, y1), bz = Sub(z3, z1);
  const int16_t c1 = Sub(Mul(ay, bz), Mul(az, by));
  const int16_t c2 = Sub(Mul(ax, bz), Mul(az, bx));
  const int16_t c3 = Sub(Mul(ay, bx), Mul(ax, by));
  // Three squares of at most 2^30 each: the sum fits 32 bits unsigned, never signed.
  const uint32_t sum = static_cast<uint32_t>(int32_t{c1} * c1) +
                       static_cast<uint32_t>(int32_t{c2} * c2) +
                       static_cast<uint32_t>(int32_t{c3} * c3);
  const double len = std::sqrt(static_cast<double>(sum));
  if (len == 0) return 0;
  const double light = kLightX * (c1 / len) + kLightY * (c2 / len) + kLightZ * (c3 / len);
  return static_cast<int16_t>(std::trunc(10 * light));
}

}  // namespace kalvero::parts::emblem
