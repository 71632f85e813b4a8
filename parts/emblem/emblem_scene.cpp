/*
 * Animates the emblem by page flipping: each frame rotates and projects the points, fills the
 * faces on the hidden page, shows that page and erases the other for the next frame.
 * TransformPoints must run first, since DrawFaces, DrawEmblemFace and ProjectedBox read the arrays
 * it fills. The pose, draw page and background segment live in the shared stage, so changes to
 * them outlast a run.
 */
#include "parts/emblem/emblem_scene.h"

#include <algorithm>

#include "parts/emblem/face_shade.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "runtime/modex/modex.h"
#include "runtime/modex/planar_pages.h"
#include "runtime/player/player_link.h"
#include "runtime/screen/video.h"

namespace kalvero::parts::emblem {

namespace {

// The red ramps: entry + 20 written as an 8-bit value, of which the DAC keeps
// six bits.  128..171 become levels 20..63, 84..107 levels 40..63 and
// 108..127 levels 0..19.
void SetEmblemPalette(Machine& pc) {
  runtime::Video video(pc);
  for (int entry = 128; entry <= 171; ++entry) {
    video.SetDacEntry(static_cast<uint8_t>(entry), static_cast<uint8_t>(entry + 20), 0, 0);
  }
  for (int entry = 84; entry <= 127; ++entry) {
    video.SetDacEntry(static_cast<uint8_t>(entry), static_cast<uint8_t>(entry + 20), 0, 0);
  }
}

}  // namespace

void EmblemScene::TransformPoints() {
  const runtime::Geometry& geometry = stage_.geometry;
  for (size_t i = 0; i < kPointCount; ++i) {
    const ModelPoint& p = emblemPoints[i];
    RotatedPoint& r = rotated[i];
    geometry.RotatePoint(p.x, p.y, p.z, stage_.pose, r.x, r.y, r.z);
    geometry.ProjectPoint(r.x, r.y, r.z, projected[i].x, projected[i].y);
  }
}

void EmblemScene::DrawFaces() {
  for (uint8_t face = 1; face <= kFaceCount; ++face) {
    const std::array<uint8_t, 4>& points = emblemFaces[face - 1].points;
    int16_t zSum = 0;
    for (uint8_t n : points) zSum = static_cast<int16_t>(zSum + rotated[n - 1].z);
    // The shift divides the sum of four z by 64: four points at z -500 give 2000 >> 6 = 31, so the
    // colour is 158 - 31 = 127 before light. A positive sum wraps in 16 bits but still fits the
    // 8-bit colour: a sum of 64 gives 1023, and 158 - 1023 cut to a byte is 159.
    const uint16_t depth = static_cast<uint16_t>(static_cast<uint16_t>(-zSum) >> 6);
    const RotatedPoint& a = rotated[points[0] - 1];
    const RotatedPoint& b = rotated[points[1] - 1];
    const RotatedPoint& c = rotated[points[2] - 1];
    const int16_t light = FaceShade(a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z);
    faceColour[face - 1] = static_cast<uint8_t>(kBaseColour - depth + light);

    const ScreenPoint& sa = projected[points[0] - 1];
    const ScreenPoint& sb = projected[points[1] - 1];
    const ScreenPoint& sc = projected[points[2] - 1];
    // No sorting: the facing test alone hides the far side.
    if (stage_.geometry.FacesViewer(sa.x, sa.y, sb.x, sb.y, sc.x, sc.y)) DrawEmblemFace(face);
  }
}

void EmblemScene::DrawEmblemFace(uint8_t face) {
  const EmblemFace& f = emblemFaces[face - 1];
  for (uint8_t t = 0; t < f.triangleCount; ++t) {
    const ScreenPoint& a = projected[f.triangles[t].a - 1];
    const ScreenPoint& b = projected[f.triangles[t].b - 1];
    const ScreenPoint& c = projected[f.triangles[t].c - 1];
    stage_.modeX.ModeXFillTriangle(a.x, a.y, b.x, b.y, c.x, c.y, faceColour[face - 1],
                                   stage_.drawPage);
  }
}

BoundingBox EmblemScene::ProjectedBox() const {
  // Starting from the first point instead of zero keeps the box tight when all points lie on one
  // side of 0.
  BoundingBox box{projected[0].x, projected[0].x, projected[0].y, projected[0].y};
  for (const ScreenPoint& p : projected) {
    box.minX = std::min(box.minX, p.x);
    box.maxX = std::max(box.maxX, p.x);
    box.minY = std::min(box.minY, p.y);
    box.maxY = std::max(box.maxY, p.y);
  }
  return box;
}

void EmblemScene::ShowDrawPage() {
  using namespace ports;
  stage_.pc.InWhile(kInputStatus, kVerticalRetrace, kVerticalRetrace);
  stage_.pages.SetDisplayStart(stage_.drawPage);
  // The new start address takes effect at the retrace, so the old page is off the screen before
  // the caller erases it.
  stage_.pc.InWhile(kInputStatus, kVerticalRetrace, 0);
}

void EmblemScene::RunEmblemScene(uint8_t freshPages, uint8_t target) {
  currentBox = {};
  previousBox = {};
  stage_.drawPage = kFirstPage;
  SetEmblemPalette(stage_.pc);

  frameCounter = 0;
  for (;;) {
    TransformPoints();
    DrawFaces();
    ShowDrawPage();
    stage_.FlipDrawPage();

    // What the new draw page shows is the frame before this one.
    previousBox = currentBox;
    currentBox = ProjectedBox();
    // Counts 0 and 1 cover both pages: frame 0 copies to kSecondPage, frame 1 to kFirstPage. With
    // freshPages 0 the first restore uses the zeroed box, so the second page must already hold the
    // background.
    if (freshPages != 0 && frameCounter < 2) {
      stage_.pages.CopyPlanarToPage(stage_.planarBackground, stage_.drawPage);
    } else {
      stage_.pages.RestoreRectangle(
          static_cast<uint16_t>(previousBox.minX), static_cast<uint16_t>(previousBox.maxX),
          static_cast<uint16_t>(previousBox.minY), static_cast<uint16_t>(previousBox.maxY),
          stage_.planarBackground, stage_.drawPage);
    }

    StepEmblemChoreography(choreography, stage_.pose, stage_.geometry);
    frameCounter = static_cast<uint16_t>(frameCounter + 1);
    // Checked last, so at least one frame is shown; on return the draw page is already erased and
    // the pose stepped on.
    if (link_.PlayerGetSync(kEmblemSync) == target) return;
  }
}

}  // namespace kalvero::parts::emblem
