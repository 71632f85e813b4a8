/*
 * Turns the cube's corner table into screen points and picks each face's corners out of them for
 * drawing and for the facing test.
 */
#include "parts/cube/cube_model.h"

namespace kalvero::parts::cube {

namespace {
// The tables number corners from 1, the array from 0: face 1, k = 1 holds corner 6, which is
// corners[5].
const runtime::PolygonVertex& Corner(const ProjectedCorners& corners, int face, int k) {
  return corners[cubeFaces[static_cast<size_t>(face)][static_cast<size_t>(k)] - 1];
}
}  // namespace

ProjectedCorners ProjectCube(const runtime::Geometry& geometry, const runtime::ObjectPose& pose) {
  ProjectedCorners projected{};
  for (size_t c = 0; c < cubePoints.size(); ++c) {
    int16_t X, Y, Z;
    geometry.RotatePoint(cubePoints[c].x, cubePoints[c].y, cubePoints[c].z, pose, X, Y, Z);
    geometry.ProjectPoint(X, Y, Z, projected[c].x, projected[c].y);
  }
  return projected;
}

std::array<runtime::PolygonVertex, 4> FaceScreenVertices(const ProjectedCorners& corners,
                                                         int face) {
  return {Corner(corners, face, 3), Corner(corners, face, 2), Corner(corners, face, 1),
          Corner(corners, face, 0)};
}

// The forward order matters: the reversed corners of FaceScreenVertices have the opposite winding
// and would turn the test round.
bool FaceVisible(const runtime::Geometry& geometry, const ProjectedCorners& corners, int face) {
  const auto& p1 = Corner(corners, face, 0);
  const auto& p2 = Corner(corners, face, 1);
  const auto& p3 = Corner(corners, face, 2);
  return geometry.FacesViewer(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
}

}  // namespace kalvero::parts::cube
