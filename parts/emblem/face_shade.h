#pragma once
#include <cstdint>

namespace kalvero::parts::emblem {

// Light value -10..10 of the triangle through three rotated points: its
// normal (16-bit cross product) against a light from the upper left front.
int16_t FaceShade(int16_t x1, int16_t y1, int16_t z1, int16_t x2, int16_t y2, int16_t z2,
                  int16_t x3, int16_t y3, int16_t z3);

}  // namespace kalvero::parts::emblem
