/*
 * Animates a star field by working out each star's screen position afresh from px, py, age and the
 * shared tunnelPose, in erase passes as well as draw passes. An erase therefore meets the drawn
 * pixel only while age and pose are still those of the draw, so TunnelAdvance belongs after the
 * erase and before the next draw. TunnelStartUp comes before any pass, since it seeds the
 * generator and gives the stars their ages.
 */
#include "parts/title/star_tunnel.h"

#include "parts/title/unchained_pages.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "runtime/geometry/random.h"

namespace kalvero::parts::title {

using namespace ports;

namespace {
constexpr uint16_t kStartRange = 500;
constexpr int16_t kStartOffset = 250;
// Star colours run this far below the base, so the erase takes back this range.
constexpr uint8_t kStarColourRange = 16;

// Four neighbouring pixels share one address, one in each plane: with start 0, x = 13 and y = 2
// give byte 160 + 3 = 163, and x & 3 picks plane 1.
uint16_t PixelAt(int16_t x, int16_t y, uint16_t start) {
  return static_cast<uint16_t>(start + y * kRowBytes + (x >> 2));
}
}  // namespace

void StarTunnel::TunnelStartUp() {
  random_.Randomize();
  for (int i = 0; i < kStarCount; ++i) TunnelReset(i);
  tunnelDirection = static_cast<uint8_t>(random_.Random(8) + 1);
}

void StarTunnel::TunnelReset(int i) {
  TunnelStar& star = tunnelStars[static_cast<size_t>(i)];
  star.px = static_cast<int16_t>(random_.Random(kStartRange) - kStartOffset);
  star.py = static_cast<int16_t>(random_.Random(kStartRange) - kStartOffset);
  star.age = 1;
}

// The early return leaves sx and sy from an earlier call, and TunnelPass then uses them as if they
// were new.
void StarTunnel::Project(int i, bool keepAtZeroZ) {
  const TunnelStar& star = tunnelStars[static_cast<size_t>(i)];
  int16_t X = 0, Y = 0, Z = 0;
  geometry_.RotatePoint(star.px, star.py, star.age, tunnelPose, X, Y, Z);
  if (keepAtZeroZ && Z == 0) return;
  ScreenPoint& at = tunnelScreen[static_cast<size_t>(i)];
  geometry_.ProjectPoint(X, Y, Z, at.sx, at.sy);
}

// Every star starts at age 1, well in front of the viewer, so no Z is 0 here.
void StarTunnel::TunnelPrime(uint16_t) {
  for (int i = 0; i < kStarCount; ++i) Project(i, false);
}

void StarTunnel::TunnelPass(uint16_t start, Pass pass) {
  for (int i = 0; i < kStarCount; ++i) {
    Project(i, true);
    const TunnelStar& star = tunnelStars[static_cast<size_t>(i)];
    const ScreenPoint at = tunnelScreen[static_cast<size_t>(i)];
    // Unsigned, so positions left of or above the screen fail too.
    if (static_cast<uint16_t>(at.sx) >= 320 || static_cast<uint16_t>(at.sy) >= 200 ||
        star.age >= kResetAge) {
      // A star that starts over is neither drawn nor erased in this pass; its new position is
      // first worked out in the next one.
      TunnelReset(i);
    } else if (pass == Pass::kErase) {
      TunnelErase(at.sx, at.sy, start);
    } else {
      // With base 144 the colour runs from 144 at age 1 to 132 at age 99, inside the range
      // TunnelErase accepts.
      TunnelPlot(at.sx, at.sy, start, static_cast<uint8_t>(tunnelColourBase - star.age / 8));
    }
  }
}

uint8_t StarTunnel::ReadPixel(int16_t x, uint16_t at) {
  pc_.Out16(kGraphics, IndexData(kGcReadMapSelect, static_cast<uint8_t>(x & 3)));
  return SegmentView(pc_.memory(), kVgaSegment).Get(at);
}

void StarTunnel::WritePixel(int16_t x, uint16_t at, uint8_t colour) {
  // One mask bit stands for each plane: x = 6 is plane 2, mask 4. The mask stays set afterwards,
  // so later writes to other planes must set their own.
  pc_.Out16(kSequencer, static_cast<uint16_t>(kMapMaskIndex | ((1 << (x & 3)) << 8)));
  SegmentView(pc_.memory(), kVgaSegment).Set(at, colour);
}

void StarTunnel::TunnelPlot(int16_t x, int16_t y, uint16_t start, uint8_t colour) {
  const uint16_t at = PixelAt(x, y, start);
  const uint8_t under = ReadPixel(x, at);
  if (under == kSkyDark || under == kSkyLight) WritePixel(x, at, colour);
}

void StarTunnel::TunnelErase(int16_t x, int16_t y, uint16_t start) {
  const uint16_t at = PixelAt(x, y, start);
  const uint8_t under = ReadPixel(x, at);
  // With base 144 this is 128..144, so a picture under the stars must keep out of these colours. A
  // base below 16 would wrap the lower bound and match nothing.
  if (under >= static_cast<uint8_t>(tunnelColourBase - kStarColourRange) &&
      under <= tunnelColourBase) {
    WritePixel(x, at, 0);
  }
}

void StarTunnel::TunnelAdvance() {
  for (TunnelStar& star : tunnelStars) star.age = static_cast<int16_t>(star.age + tunnelAgeStep);
  Drift();
}

void StarTunnel::Drift() {
  int16_t& tx = tunnelPose.tx;
  int16_t& ty = tunnelPose.ty;
  const int16_t s = tunnelDriftSpeed;
  bool moves = false;
  int16_t dx = 0, dy = 0;
  // Directions 1 to 8 go round in eighths of a turn, and a diagonal stops as soon as either axis
  // reaches its limit. The test precedes the step: at speed 1, tx goes from 89 to 90 and is then
  // blocked. A speed that does not divide 90 would overshoot.
  switch (tunnelDirection) {
    case 1:
      moves = tx < kDriftLimit;
      dx = s;
      break;
    case 2:
      moves = tx < kDriftLimit && ty < kDriftLimit;
      dx = s;
      dy = s;
      break;
    case 3:
      moves = ty < kDriftLimit;
      dy = s;
      break;
    case 4:
      moves = tx > -kDriftLimit && ty < kDriftLimit;
      dx = -s;
      dy = s;
      break;
    case 5:
      moves = tx > -kDriftLimit;
      dx = -s;
      break;
    case 6:
      moves = tx > -kDriftLimit && ty > -kDriftLimit;
      dx = -s;
      dy = -s;
      break;
    case 7:
      moves = ty > -kDriftLimit;
      dy = -s;
      break;
    case 8:
      moves = tx < kDriftLimit && ty > -kDriftLimit;
      dx = s;
      dy = -s;
      break;
    default:
      break;
  }
  if (moves) {
    tx = static_cast<int16_t>(tx + dx);
    ty = static_cast<int16_t>(ty + dy);
  } else {
    // Takes effect from the next frame; this one does not move.
    tunnelDirection = static_cast<uint8_t>(random_.Random(8) + 1);
  }
}

}  // namespace kalvero::parts::title
