/*
 * Works out the poses, screen corners and pixels that the tests expect of the cube. A test calls
 * the script once per frame on one object, since state, counter and pose carry over from call to
 * call. To compare a picture it takes the pose before that frame's call, because drawing comes
 * first. The pose then goes through projection, the facing test and the texture fill. Where
 * results are integers, the rounding direction decides whether pixels match, so truncation and
 * shifts are not interchangeable here.
 */
#pragma once
// The cube as its description tells it, written again for the tests: the
// movement script table, the 3D arithmetic with sines scaled by 255, and a
// frame drawn with the reference texture fill.
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/runtime/geometry/textured_polygon_reference.h"

namespace kalvero::testing {

struct CubePose {
  int yaw = 0, pitch = 0, roll = 0, tx = 0, ty = 0, tz = -500;
};

// Full scale is 255, not 256, so a multiplication by the sine of 90 degrees and a shift by 8
// shrinks slightly: 10 becomes 2550 >> 8 = 9.
inline int CubeSine(int degrees) {
  const double v = 255.0 * std::sin(degrees * M_PI / 180.0);
  return static_cast<int>(std::lround(v));
}

// Wraps once only, so the angle must be in 0..359 and the step no larger than a full turn: 0 - 4
// gives 356.
inline int TurnBy(int angle, int step) {
  int a = angle + step;
  if (a >= 360) a -= 360;
  if (a < 0) a += 360;
  return a;
}

// One row of the script per call; `sync` is sync byte 2 on that frame.
struct ReferenceScript {
  int state = 0, counter = 0;
  bool end = false;
  CubePose pose;
  int countedFrames = 0;

  // A call either moves the pose or changes state in states 0 to 10, so 90 steps from -500 to -50
  // take 91 calls.
  void Row(int sync) {
    CubePose& p = pose;
    switch (state) {
      case 0:
        While(
            p.tz < -50, [&] { p.tz += 5; }, 1, true);
        break;
      case 1:
        While(
            p.tz > -150, [&] { p.tz -= 1; }, 2, false);
        break;
      case 2:
        if (p.tz < -70) {
          p.tz += 1;
          p.roll = TurnBy(p.roll, -4);
          // The counter is an angle here and is read before it advances. On the 80th frame it is
          // 35: 146 * 20 = 2920, shifted to 11, which state 3 then takes back to 0.
          p.tx = static_cast<int16_t>(CubeSine(counter) * 20) >> 8;
          counter += 5;
          // Equality is enough because the counter enters at 0 and grows by 5, so it lands exactly
          // on 360.
          if (counter == 360) counter = 0;
        } else {
          Go(3, true);
        }
        break;
      case 3:
        // Counts down only, so it relies on state 2 leaving tx at zero or above.
        if (p.tx != 0) {
          p.tx -= 1;
          p.roll = TurnBy(p.roll, -4);
        } else {
          Go(4, false);
        }
        break;
      case 4:
        While(
            counter < 100, [&] { p.pitch = TurnBy(p.pitch, -4), ++counter; }, 5, true);
        break;
      case 5:
        While(
            counter < 100, [&] { p.pitch = TurnBy(p.pitch, 2), ++counter; }, 6, true);
        break;
      case 6:
        While(
            counter < 88, [&] { p.yaw = TurnBy(p.yaw, -15), ++counter; }, 7, true);
        break;
      case 7:
        While(
            p.tz < -50, [&] { p.tz += 5; }, 8, false);
        break;
      case 8:
        While(
            counter < 50, [&] { ++counter; }, 9, true);
        break;
      case 9:
        While(
            p.tz > -70, [&] { p.tz -= 5; }, 10, true);
        break;
      case 10:
        if (counter < 100) {
          p.roll = TurnBy(p.roll, 8);
          p.pitch = TurnBy(p.pitch, 10);
          p.yaw = TurnBy(p.yaw, 6);
          // The cube turns on every frame, but only frames with a nonzero sync byte count toward
          // the 100. While the byte stays 0 the tumble goes on.
          if (sync != 0) {
            ++countedFrames;
            ++counter;
          }
        } else {
          Go(11, true);
        }
        break;
      case 11:
        p.yaw = TurnBy(p.yaw, 6);
        // Tested after the turn, so the state lasts at least one frame even if the byte has
        // already moved on. Any value but 1 leaves it, 0 included.
        if (sync != 1) state = 12;
        break;
      case 12:
        if (p.tz > -700) p.tz -= 15;
        if (sync != 2) state = 13;
        break;
      default:
        end = true;
        break;
    }
  }
  // States 0 to 10: while the condition holds the action runs, else the
  // transition.
  template <typename Action>
  void While(bool condition, Action action, int next, bool resetCounter) {
    if (condition) {
      action();
    } else {
      Go(next, resetCounter);
    }
  }
  void Go(int next, bool resetCounter) {
    state = next;
    if (resetCounter) counter = 0;
  }
};

struct ScreenPoint {
  int x = 0, y = 0;
};

// The product's low 16 bits, shifted right arithmetically by 8.
inline int Scaled(int a, int b) {
  // The shift rounds down, not toward zero: 255 * 10 gives 9 but 255 * -10 gives -10, so opposite
  // corners are not exact mirrors.
  return static_cast<int16_t>(a * b) >> 8;
}

inline std::array<ScreenPoint, 8> ReferenceCorners(const CubePose& p) {
  static constexpr int kCorners[8][3] = {{-10, 10, -10},  {10, 10, -10}, {10, -10, -10},
                                         {-10, -10, -10}, {-10, 10, 10}, {10, 10, 10},
                                         {10, -10, 10},   {-10, -10, 10}};
  // Cosines are sines taken 90 degrees further on; the sum may pass 360, which the sine accepts.
  const int sy = CubeSine(p.yaw), cy = CubeSine(p.yaw + 90);
  const int sp = CubeSine(p.pitch), cp = CubeSine(p.pitch + 90);
  const int sr = CubeSine(p.roll), cr = CubeSine(p.roll + 90);
  std::array<ScreenPoint, 8> out{};
  for (int c = 0; c < 8; ++c) {
    const int x = kCorners[c][0], y = kCorners[c][1], z = kCorners[c][2];
    // Yaw comes first, then roll, then pitch, and the offsets last. Each product is cut to an
    // integer before the next turn uses it, so another order gives other corners.
    const int e = Scaled(cy, x) - Scaled(sy, z);
    const int zt = Scaled(cy, z) + Scaled(sy, x);
    const int X = Scaled(cr, e) + Scaled(sr, y) + p.tx;
    const int yt = Scaled(cr, y) - Scaled(sr, e);
    const int Y = Scaled(sp, zt) + Scaled(cp, yt) + p.ty;
    const int Z = Scaled(cp, zt) - Scaled(sp, yt) + p.tz;
    // Z is negative in front of the viewer, so positive X lands left of 160 and positive Y above
    // 100. Unturned at tz -50, the first corner reaches (-10, 8, -60) and lands on (218, 54).
    out[static_cast<size_t>(c)] = {X * 350 / Z + 160, 350 * Y / Z + 100};  // truncating
  }
  return out;
}

// Corner numbers count from 1. Their order fixes both the sign of the facing test and which
// texture point each corner gets.
inline constexpr int kCubeFaces[6][4] = {{1, 2, 3, 4}, {2, 6, 7, 3}, {5, 6, 2, 1},
                                         {6, 5, 8, 7}, {5, 1, 4, 8}, {4, 3, 7, 8}};

// The faces that pass the facing test, 0..5.
inline std::vector<int> ReferenceVisibleFaces(const std::array<ScreenPoint, 8>& c) {
  std::vector<int> faces;
  for (int f = 0; f < 6; ++f) {
    const ScreenPoint p1 = c[kCubeFaces[f][0] - 1], p2 = c[kCubeFaces[f][1] - 1],
                      p3 = c[kCubeFaces[f][2] - 1];
    // Cross product of two edges, with each product and then the difference cut to 16 bits.
    // Unturned at tz -50, face 0 gives -104 * 104 = -10816 and is hidden; a face seen edge-on
    // gives 0 and is kept.
    const int v = static_cast<int16_t>((p2.x - p1.x) * (p3.y - p1.y)) -
                  static_cast<int16_t>((p3.x - p1.x) * (p2.y - p1.y));
    if (static_cast<int16_t>(v) >= 0) faces.push_back(f);
  }
  return faces;
}

// The frame: colour 0, then each visible face with corners 4, 3, 2, 1 on
// texture points (0, 0), (207, 0), (207, 199), (0, 199).
inline std::vector<uint8_t> ReferenceCubeFrame(const CubePose& pose,
                                               const std::vector<uint8_t>& texture) {
  std::vector<uint8_t> frame(65536, 0);
  const auto corners = ReferenceCorners(pose);
  ReferenceTextureFill fill(frame, texture);
  // Table order will do without a depth sort, since the front faces of a convex body do not cover
  // one another.
  for (int f : ReferenceVisibleFaces(corners)) {
    std::vector<RefPoint> screen;
    for (int k = 3; k >= 0; --k) {
      const ScreenPoint p = corners[static_cast<size_t>(kCubeFaces[f][k] - 1)];
      screen.push_back({p.x, p.y});
    }
    fill.Draw(screen, {{0, 0}, {207, 0}, {207, 199}, {0, 199}});
  }
  frame.resize(64000);
  return frame;
}

}  // namespace kalvero::testing
