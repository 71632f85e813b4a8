/*
 * Animates a cloud of dots by a state number: 0 flies in, 1 to 4 spin, 5 to 7 face and tumble, 8
 * scatters. Each frame is drawn into bufferB and composed to the screen, then bufferB is restored
 * from the background in bufferA. DrawPoints leaves its last positions in logoScreen, and the
 * scatter moves on from those. Run draws nothing while logoDone is set, so Reset comes before a
 * second run.
 */
#include "parts/title/dot_logo.h"

#include <utility>

#include "parts/title/ball_sprites.h"
#include "parts/title/logo_drawing.h"
#include "platform/machine.h"
#include "runtime/geometry/random.h"
#include "runtime/player/frame_timer.h"
#include "runtime/player/player_link.h"
#include "runtime/screen/video.h"

namespace kalvero::parts::title {

namespace {

constexpr int16_t kFlyInEnd = -150;
constexpr int16_t kFlyInStep = 20;
constexpr int16_t kFullTurn = 360;
constexpr int16_t kFacing = 180;
constexpr int16_t kTumbleStep = 10;
constexpr uint16_t kLastTurnState = 4;
constexpr uint16_t kScatterState = 8;
// Right-moving points leave before their 7 x 7 ball would pass column 319.
constexpr int16_t kRightLimit = 312;

template <int N>
void Blit(SegmentView destination, ScreenPoint at, const BallSprite<N>& ball) {
  BlitSprite(destination, static_cast<uint16_t>(at.sx), static_cast<uint16_t>(at.sy), ball.kSize,
             ball.kSize, ball.pixels.data());
}

void QuickSort(std::span<RotatedPoint> a, int left, int right) {
  int i = left, j = right;
  // The pivot is a copy because a swap may move the middle record. The strict comparisons stop at
  // equal keys, which keeps both scans inside the range.
  const int16_t pivot = a[static_cast<size_t>((left + right) / 2)].Z;
  do {
    while (a[static_cast<size_t>(i)].Z < pivot) ++i;
    while (pivot < a[static_cast<size_t>(j)].Z) --j;
    // Equality counts too: indices that meet on one record must still step past each other, or the
    // loop would not end.
    if (i <= j) {
      std::swap(a[static_cast<size_t>(i)], a[static_cast<size_t>(j)]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (left < j) QuickSort(a, left, j);
  if (i < right) QuickSort(a, i, right);
}

}  // namespace

void DrawLogoPoint(SegmentView destination, ScreenPoint at, int16_t Z) {
  if (Z >= -134 && Z <= -95) {
    Blit(destination, at, kNearBall);
  } else if (Z >= -173 && Z <= -135) {
    Blit(destination, at, kMiddleBall);
  } else if (Z >= -210 && Z <= -174) {
    Blit(destination, at, kFarBall);
  } else {
    DrawDot(destination, static_cast<uint16_t>(at.sx), static_cast<uint16_t>(at.sy));
  }
}

void SortByDepth(std::span<RotatedPoint> points) {
  // An empty span must not get in, as the sort reads its middle record before it tests anything.
  if (points.size() > 1) QuickSort(points, 0, static_cast<int>(points.size()) - 1);
}

DotLogo::DotLogo(Machine& pc, const runtime::Geometry& geometry, runtime::RandomGenerator& random,
                 runtime::PlayerLink& link, runtime::Video& video, runtime::FrameTimer& timer)
    : pc_(pc), geometry_(geometry), random_(random), link_(link), video_(video), timer_(timer) {}

// Leaves logoPose alone, so a new run goes on from the last pose unless the caller sets it.
void DotLogo::Reset() {
  logoState = 0;
  logoDone = false;
}

void DotLogo::Run(uint16_t bufferA, uint16_t bufferB) {
  CopyBackground(pc_, bufferA, bufferB);
  while (!logoDone) {
    DrawPoints(bufferB);
    ComposeWithMirror(pc_, bufferB);
    video_.WaitRetrace();
    CopyBackground(pc_, bufferA, bufferB);
    if (link_.PlayerGetSync(kScatterSync) != 0 && logoState != kScatterState) {
      pc_.NoteMilestone("scene", "title: the dot logo scatters");
      logoState = kScatterState;
    }
    if (logoState == kScatterState) {
      LogoScatter(bufferA, bufferB);
    } else {
      StepState();
    }
  }
}

// Sorting comes before projection so that index i names the same point in logoRotated and
// logoScreen. Ascending Z paints the far balls first and lets near ones cover them. Each frame
// rotates the fixed points afresh, so no rounding error builds up.
void DotLogo::DrawPoints(uint16_t bufferB) {
  const std::array<LogoPoint, kLogoPointCount>& points = LogoPoints();
  for (size_t i = 0; i < kLogoPointCount; ++i) {
    RotatedPoint& r = logoRotated[i];
    geometry_.RotatePoint(points[i].x, points[i].y, points[i].z, logoPose, r.X, r.Y, r.Z);
  }
  SortByDepth(logoRotated);
  for (size_t i = 0; i < kLogoPointCount; ++i) {
    const RotatedPoint& r = logoRotated[i];
    geometry_.ProjectPoint(r.X, r.Y, r.Z, logoScreen[i].sx, logoScreen[i].sy);
  }
  SegmentView back(pc_.memory(), bufferB);
  for (size_t i = 0; i < kLogoPointCount; ++i) DrawLogoPoint(back, logoScreen[i], logoRotated[i].Z);
}

void DotLogo::StepState() {
  runtime::ObjectPose& pose = logoPose;
  if (logoState == 0) {
    // From tz -1250, 55 steps of 20 reach -150; the next frame only changes the state.
    if (pose.tz < kFlyInEnd) {
      pose.tz = static_cast<int16_t>(pose.tz + kFlyInStep);
    } else {
      logoState = 1;
    }
  } else if (logoState <= kLastTurnState) {
    // Four turns, each a degree a frame faster than the one before.
    pose.yaw = static_cast<int16_t>(pose.yaw + logoState + 1);
    if (pose.yaw >= kFullTurn) {
      // Keeps the overshoot: in state 3 a yaw of 358 steps by 4 to 362 and goes on from 2.
      pose.yaw = static_cast<int16_t>(pose.yaw - kFullTurn);
      ++logoState;
    }
  } else if (logoState < kScatterState) {
    if (pose.yaw < kFacing) {
      pose.yaw = static_cast<int16_t>(pose.yaw + 2);
    } else {
      pose.pitch = static_cast<int16_t>(pose.pitch + kTumbleStep);
      if (pose.pitch >= kFullTurn) pose.pitch = static_cast<int16_t>(pose.pitch - kFullTurn);
    }
  }
}

void DotLogo::ScatterStart() {
  random_.Randomize();
  for (size_t i = 0; i < kLogoPointCount; ++i) {
    direction[i] = static_cast<ScatterDirection>(random_.Random(5));
    // At least 3 pixels a frame, so every point reaches an edge and LogoScatter ends.
    speed[i] = static_cast<int16_t>(random_.Random(7) + 3);
  }
  hasLeft.fill(false);
  pointsLeft = 0;
}

// A step that would reach the limit is not made: moving left from sx 10 at speed 4 gives 6, then
// 2, and the point leaves there. On a diagonal the other axis may still move in that frame.
bool DotLogo::MoveScatterPoint(size_t i) {
  ScreenPoint& p = logoScreen[i];
  const int16_t s = speed[i];
  const ScatterDirection d = direction[i];
  bool leaves = false;
  if (d == ScatterDirection::kLeft || d == ScatterDirection::kUpLeft) {
    if (s < p.sx) {
      p.sx = static_cast<int16_t>(p.sx - s);
    } else {
      leaves = true;
    }
  }
  if (d == ScatterDirection::kUpLeft || d == ScatterDirection::kUp ||
      d == ScatterDirection::kUpRight) {
    if (s < p.sy) {
      p.sy = static_cast<int16_t>(p.sy - s);
    } else {
      leaves = true;
    }
  }
  if (d == ScatterDirection::kUpRight || d == ScatterDirection::kRight) {
    if (p.sx < kRightLimit - s) {
      p.sx = static_cast<int16_t>(p.sx + s);
    } else {
      leaves = true;
    }
  }
  return leaves;
}

bool DotLogo::ScatterFrame(uint16_t bufferA, uint16_t bufferB) {
  SegmentView back(pc_.memory(), bufferB);
  for (size_t i = 0; i < kLogoPointCount; ++i) {
    // Skipping also keeps a point from being counted twice, which the equality test at the end
    // relies on.
    if (hasLeft[i]) continue;
    if (MoveScatterPoint(i)) {
      hasLeft[i] = true;
      ++pointsLeft;
    }
    // Drawn once more in the frame it leaves.
    Blit(back, logoScreen[i], kMiddleBall);
  }
  ComposeWithMirror(pc_, bufferB);
  timer_.WaitFrame();
  CopyBackground(pc_, bufferA, bufferB);
  return pointsLeft == kLogoPointCount;
}

void DotLogo::LogoScatter(uint16_t bufferA, uint16_t bufferB) {
  ScatterStart();
  while (!ScatterFrame(bufferA, bufferB)) {
  }
  logoDone = true;
}

}  // namespace kalvero::parts::title
