/*
 * Breaks the emblem's walls into triangles and flies them apart or back. RunBurst either makes new
 * pieces from the stage's pose or reverses the ones left by the last run, then loops: DrawPieces
 * draws and moves them, ShowDrawPage puts the page on screen, and the new draw page gets its
 * background back. A run ends on its frame count or when too few corners remain on screen.
 */
#include "parts/emblem/emblem_burst.h"

#include "parts/emblem/face_shade.h"
#include "runtime/geometry/random.h"
#include "runtime/modex/modex.h"
#include "runtime/modex/planar_pages.h"
#include "runtime/player/frame_timer.h"

namespace kalvero::parts::emblem {

namespace {

constexpr int16_t kScreenRight = 320;
constexpr int16_t kScreenBottom = 200;
// Colours a piece may take; anything else is the first of them.
constexpr uint8_t kLowestPieceColour = 128;
constexpr uint8_t kHighestPieceColour = 170;

int16_t Negate(int16_t v) {
  return static_cast<int16_t>(-v);
}

// An angle that has reached 360 wraps without its speed this frame.
void TurnAngle(int16_t& angle, int16_t speed) {
  if (angle >= 360) {
    angle = static_cast<int16_t>(angle - 360);
  } else {
    angle = static_cast<int16_t>(angle + speed);
  }
}

void LiftAngle(int16_t& angle) {
  if (angle <= 0) angle = static_cast<int16_t>(angle + 360);
}

}  // namespace

std::array<ModelPoint, 3> PieceTriangle(uint8_t piece) {
  // Two pieces share a wall: 5 and 6 both give index 2, with points 7, 23, 22, 6. Piece 5 takes 7,
  // 23, 22 and piece 6 takes 7, 22, 6.
  const std::array<uint8_t, 4>& p = emblemFaces[(piece - 1) / 2].points;
  if (piece % 2 == 1) return {EmblemPoint(p[0]), EmblemPoint(p[1]), EmblemPoint(p[2])};
  return {EmblemPoint(p[0]), EmblemPoint(p[2]), EmblemPoint(p[3])};
}

int16_t EmblemBurst::DrawDrift() {
  // One draw for the size, one for the sign; the result is never 0, so every piece drifts on both
  // axes.
  int16_t v = random_.Random(2) == 1 ? 3 : 2;
  if (random_.Random(2) == 1) v = Negate(v);
  return v;
}

void EmblemBurst::SetUpBurst() {
  for (uint8_t piece = 1; piece <= kPieceCount; ++piece) {
    triangles[piece - 1] = PieceTriangle(piece);
  }
  const runtime::ObjectPose& pose = stage_.pose;
  for (BurstPiece& p : pieces) {
    p.yaw = pose.yaw;
    p.pitch = pose.pitch;
    p.roll = pose.roll;
    p.tx = pose.tx;
    p.ty = pose.ty;
    p.tz = pose.tz;
    // The order of the draws is part of the result: the generator is not reseeded, so one draw
    // more or fewer changes the pieces after it.
    p.vx = DrawDrift();
    p.vy = DrawDrift();
    p.yawSpeed = static_cast<int16_t>(random_.Random(6) + 1);
    p.pitchSpeed = static_cast<int16_t>(random_.Random(6) + 1);
    p.rollSpeed = static_cast<int16_t>(random_.Random(6) + 1);
  }
}

uint8_t EmblemBurst::DrawPieces() {
  const runtime::Geometry& geometry = stage_.geometry;
  uint8_t onScreen = 0;
  for (size_t i = 0; i < kPieceCount; ++i) {
    BurstPiece& p = pieces[i];
    for (size_t k = 0; k < 3; ++k) {
      const ModelPoint& m = triangles[i][k];
      RotatedPoint& r = rotated[i][k];
      ScreenPoint& s = projected[i][k];
      geometry.RotatePoint(m.x, m.y, m.z, p.yaw, p.pitch, p.roll, p.tx, p.ty, p.tz, r.x, r.y, r.z);
      geometry.ProjectPoint(r.x, r.y, r.z, s.x, s.y);
      // Counted before the piece moves, so the result describes the frame just drawn; a corner at
      // x 0 or y 0 does not count.
      if (s.x > 0 && s.x < kScreenRight && s.y > 0 && s.y < kScreenBottom) ++onScreen;
      // Only the far edges are pulled in; the fill clips the rest.
      if (s.x > kScreenRight) s.x = kScreenRight;
      if (s.y > kScreenBottom) s.y = kScreenBottom;
    }
    const std::array<RotatedPoint, 3>& r = rotated[i];
    auto colour = static_cast<uint8_t>(
        FaceShade(r[0].x, r[0].y, r[0].z, r[1].x, r[1].y, r[1].z, r[2].x, r[2].y, r[2].z) +
        kBaseColour);
    // Values on both sides go to the low end: 171 becomes 128, not 170.
    if (colour < kLowestPieceColour || colour > kHighestPieceColour) colour = kLowestPieceColour;
    faceColour[i] = colour;

    const std::array<ScreenPoint, 3>& s = projected[i];
    stage_.modeX.ModeXFillTriangle(s[0].x, s[0].y, s[1].x, s[1].y, s[2].x, s[2].y, colour,
                                   stage_.drawPage);

    TurnAngle(p.roll, p.rollSpeed);
    TurnAngle(p.pitch, p.pitchSpeed);
    TurnAngle(p.yaw, p.yawSpeed);
    LiftAngle(p.roll);
    LiftAngle(p.pitch);
    LiftAngle(p.yaw);
    p.ty = static_cast<int16_t>(p.ty + p.vy);
    p.tx = static_cast<int16_t>(p.tx + p.vx);
  }
  return onScreen;
}

void EmblemBurst::ShowDrawPage() {
  runtime::PlanarPages& pages = stage_.pages;
  while (!pages.InVerticalRetrace()) {
  }
  pages.SetDisplayStart(stage_.drawPage);
  while (pages.InVerticalRetrace()) {
  }
  pages.WaitBlankStart();
  timer_.WaitTick();
}

void EmblemBurst::RunBurst(int16_t count) {
  if (count < 0) {
    // Needs the pieces of an earlier run. With vx = 3, nine frames out add 27 to tx, and nine more
    // at -3 bring it back.
    for (BurstPiece& p : pieces) {
      p.vx = Negate(p.vx);
      p.vy = Negate(p.vy);
      p.yawSpeed = Negate(p.yawSpeed);
      p.pitchSpeed = Negate(p.pitchSpeed);
      p.rollSpeed = Negate(p.rollSpeed);
    }
    count = Negate(count);
  } else {
    SetUpBurst();
  }

  frameCounter = 0;
  for (;;) {
    const uint8_t onScreen = DrawPieces();
    ShowDrawPage();
    stage_.FlipDrawPage();
    // Done before the exits, so whatever draws next finds the background on the draw page.
    stage_.pages.CopyPlanarToPage(stage_.planarBackground, stage_.drawPage);
    frameCounter = static_cast<uint16_t>(frameCounter + 1);
    // The counter is already raised here: with count 8 the test first holds at 9, after nine
    // frames.
    if (count != 0 && frameCounter > count) return;
    if (onScreen < kMinCornersOnScreen) return;
  }
}

}  // namespace kalvero::parts::emblem
