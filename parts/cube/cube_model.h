#pragma once
#include <array>
#include <cstdint>

#include "runtime/geometry/geometry.h"
#include "runtime/geometry/textured_polygon.h"

namespace kalvero::parts::cube {

struct ModelPoint {
  int16_t x, y, z;
};

// Corners 1..8 at indices 0..7; the low byte of each word counts.
inline constexpr std::array<ModelPoint, 8> cubePoints{{
    {-10, 10, -10},
    {10, 10, -10},
    {10, -10, -10},
    {-10, -10, -10},
    {-10, 10, 10},
    {10, 10, 10},
    {10, -10, 10},
    {-10, -10, 10},
}};

// Faces 1..6, each four corner numbers (1..8).
inline constexpr std::array<std::array<uint8_t, 4>, 6> cubeFaces{{
    {1, 2, 3, 4},
    {2, 6, 7, 3},
    {5, 6, 2, 1},
    {6, 5, 8, 7},
    {5, 1, 4, 8},
    {4, 3, 7, 8},
}};

// Every face shows x 0..207, y 0..199 of the texture.
inline constexpr std::array<runtime::PolygonVertex, 4> faceTexturePoints{{
    {0, 0},
    {207, 0},
    {207, 199},
    {0, 199},
}};

using ProjectedCorners = std::array<runtime::PolygonVertex, 8>;

// Rotates and projects the eight corners with the pose.
ProjectedCorners ProjectCube(const runtime::Geometry& geometry, const runtime::ObjectPose& pose);
// The face's corners in reverse order (4, 3, 2, 1), so its fourth corner gets
// texture point (0, 0).
std::array<runtime::PolygonVertex, 4> FaceScreenVertices(const ProjectedCorners& corners, int face);
// The facing test on the face's projected corners 1, 2 and 3; edge-on counts.
bool FaceVisible(const runtime::Geometry& geometry, const ProjectedCorners& corners, int face);

}  // namespace kalvero::parts::cube
