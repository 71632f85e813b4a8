/*
 * Draws one frame of the cube into the frame buffer: clear, project the corners once, then fill
 * the visible faces from the texture.
 */
#include "parts/cube/cube_frame.h"

#include "platform/machine.h"
#include "runtime/geometry/textured_polygon.h"
#include "runtime/screen/picture_decoder.h"

namespace kalvero::parts::cube {

namespace {
constexpr uint16_t kTexturePitch = 320;
}  // namespace

void DrawCubeFace(runtime::TexturedPolygonFill& fill, const CubeBuffers& buffers,
                  const ProjectedCorners& corners, int face) {
  // The reversed corners pair with faceTexturePoints by position: for face 0, corner 4 takes (0,
  // 0) and corner 1 takes (0, 199).
  const auto screen = FaceScreenVertices(corners, face);
  fill.DrawTexturedPolygon(buffers.frameBuffer, 4, screen, faceTexturePoints, buffers.cubeTexture,
                           kTexturePitch);
}

void DrawCubeFrame(Machine& pc, runtime::TexturedPolygonFill& fill,
                   const runtime::Geometry& geometry, const runtime::ObjectPose& pose,
                   const CubeBuffers& buffers) {
  // The fill touches only the faces, so without this the previous frame would show around the
  // cube.
  pc.memory().Fill({buffers.frameBuffer, 0}, 0, runtime::kPicturePixels);
  const ProjectedCorners corners = ProjectCube(geometry, pose);
  for (int face = 0; face < static_cast<int>(cubeFaces.size()); ++face) {
    if (FaceVisible(geometry, corners, face)) DrawCubeFace(fill, buffers, corners, face);
  }
}

}  // namespace kalvero::parts::cube
