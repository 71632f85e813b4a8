/*
 * Draws one frame of a picture-to-picture morph as textured triangles and moves the finished strip
 * to the screen. Each mesh cell becomes two triangles placed by the current mesh; both pictures go
 * onto the same screen triangle, one drawn and one added, so a pixel carries both source colours
 * for the palette to mix. Buffers keep the screen's 320-byte pitch, so a strip row has the same
 * offset in each.
 */
#include "parts/morph/morph_frame.h"

#include <array>

#include "platform/machine.h"
#include "platform/ports.h"
#include "runtime/geometry/textured_polygon.h"

namespace kalvero::parts::morph {

namespace {
constexpr uint16_t kPitch = 320;

struct GridCorner {
  int row, column;  // counted from 1
};

// 1/64 pixel to whole pixels, shifted unsigned.
runtime::PolygonVertex Pixels(const MeshPoint& p) {
  // The result lies in 0..1023: 130 becomes 2, while -64 is taken as 65472 and becomes 1023, not
  // -1.
  return {static_cast<int16_t>(static_cast<uint16_t>(p.x) >> 6),
          static_cast<int16_t>(static_cast<uint16_t>(p.y) >> 6)};
}

std::array<runtime::PolygonVertex, 3> Corners(const MorphMesh& mesh,
                                              const std::array<GridCorner, 3>& corners) {
  std::array<runtime::PolygonVertex, 3> out{};
  for (size_t k = 0; k < corners.size(); ++k)
    out[k] = Pixels(mesh.At(corners[k].row - 1, corners[k].column - 1));
  return out;
}

void DrawTriangle(runtime::TexturedPolygonFill& fill, uint16_t workStrip,
                  const MorphSources& sources, const std::array<GridCorner, 3>& corners) {
  const auto screen = Corners(*sources.currentMesh, corners);
  // The draw comes first because the add builds on the value it leaves: with a = 2 and b = 3 the
  // pixel ends as 33.
  fill.DrawTexturedPolygon(workStrip, 3, screen, Corners(*sources.startMesh, corners),
                           sources.startPicture, kPitch);
  fill.AddTexturedPolygon(workStrip, 3, screen, Corners(*sources.endMesh, corners),
                          sources.endPicture, kPitch);
}
}  // namespace

void ClearStrip(Machine& pc, uint16_t buffer) {
  for (uint16_t y = 0; y < kStripRows; ++y)
    pc.memory().Fill({buffer, static_cast<uint16_t>(y * kPitch)}, kUncovered, kStripWidth);
}

void CopyStripToScreen(Machine& pc, uint16_t source) {
  for (uint16_t y = 0; y < kStripRows; ++y) {
    const auto row = static_cast<uint16_t>(y * kPitch);
    pc.memory().Copy({ports::kVgaSegment, row}, {source, row}, kStripWidth);
  }
}

void DrawMorphMesh(runtime::TexturedPolygonFill& fill, uint16_t workStrip,
                   const MorphSources& sources) {
  // From the top corner, ascending corner numbers run down the left side.
  for (int i = 1; i <= sources.counts.rows; ++i) {
    for (int k = 1; k <= sources.counts.columns; ++k) {
      // Upper left half, then lower right half; they share the diagonal from (i + 1, k) to (i, k +
      // 1). Corner numbers reach rows + 1 and columns + 1, the last points loaded.
      DrawTriangle(fill, workStrip, sources, {{{i + 1, k}, {i, k + 1}, {i, k}}});
      DrawTriangle(fill, workStrip, sources, {{{i + 1, k}, {i + 1, k + 1}, {i, k + 1}}});
    }
  }
}

}  // namespace kalvero::parts::morph
