#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace kalvero::parts::emblem {

// The emblem: a rectangular frame with a diamond ring inside, extruded 10
// units deep.  Points and faces are numbered from 1, as the tables list them.
inline constexpr size_t kPointCount = 32;
inline constexpr size_t kFaceCount = 18;
// Faces 1..16 are the walls; 17 (back) and 18 (front) are the two caps.
inline constexpr size_t kWallFaces = 16;

struct ModelPoint {
  int16_t x, y, z;  // words of which the low byte counts, as a signed byte
};

struct Triangle {
  uint8_t a, b, c;  // point numbers
};

struct EmblemFace {
  std::array<uint8_t, 4> points;  // the first three give the normal and the facing test
  uint8_t triangleCount;
  std::array<Triangle, 16> triangles;  // what fills the face, in drawing order
};

extern const std::array<ModelPoint, kPointCount> emblemPoints;
extern const std::array<EmblemFace, kFaceCount> emblemFaces;

// Point `number` (1..32) of the model.
inline const ModelPoint& EmblemPoint(uint8_t number) {
  return emblemPoints[number - 1];
}

}  // namespace kalvero::parts::emblem
