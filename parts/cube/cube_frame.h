#pragma once
#include <cstdint>

#include "parts/cube/cube_model.h"
#include "runtime/geometry/geometry.h"

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {
class TexturedPolygonFill;
}

namespace kalvero::parts::cube {

// The two 64000-byte blocks a frame is drawn with.
struct CubeBuffers {
  uint16_t cubeTexture = 0;
  uint16_t frameBuffer = 0;
};

// Face 0..5 into the frame buffer: its corners in reverse order on the face
// texture points.
void DrawCubeFace(runtime::TexturedPolygonFill& fill, const CubeBuffers& buffers,
                  const ProjectedCorners& corners, int face);
// One off-screen frame: colour 0, then every face that passes the facing test
// in table order.  No sorting: with the hidden faces dropped a cube's faces
// never overlap.
void DrawCubeFrame(Machine& pc, runtime::TexturedPolygonFill& fill,
                   const runtime::Geometry& geometry, const runtime::ObjectPose& pose,
                   const CubeBuffers& buffers);

}  // namespace kalvero::parts::cube
