// The cube's pictures as the viewer reads them: every face, seen head-on, shows
// its picture turned perhaps, but never mirrored; the face seen first shows it
// upright.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "artwork/pictures/show_pictures.h"
#include "artwork/pictures/stroke_font.h"
#include "parts/cube/cube_frame.h"
#include "platform/machine.h"
#include "runtime/geometry/textured_polygon.h"

namespace kalvero::parts::cube {
namespace {

constexpr int kFaceWidth = 208;
constexpr int kFaceHeight = 200;

// The eight ways a square can lie on the screen: four turns, each maybe mirrored.
struct Placement {
  int quarterTurns;
  bool mirrored;
};

// Where a point of the square (u, v in 0..1, picture axes) lands on the screen square
// (0..1, screen axes) under a placement: mirrored first, then turned clockwise.
std::pair<double, double> Place(const Placement& p, double u, double v) {
  if (p.mirrored) u = 1 - u;
  for (int t = 0; t < p.quarterTurns; ++t) {
    const double x = 1 - v;
    v = u;
    u = x;
  }
  return {u, v};
}

struct Point {
  double x, y;
};

// The head-on face's corners on the screen, top left, top right, bottom right and
// bottom left as the viewer sees them, whatever the part's corner order.
using Square = std::array<Point, 4>;

Square LargestVisibleFace(const runtime::Geometry& geometry, const ProjectedCorners& corners) {
  Square best{};
  double bestArea = -1;
  for (int face = 0; face < 6; ++face) {
    if (!FaceVisible(geometry, corners, face)) continue;
    std::array<Point, 4> p{};
    Point centre{0, 0};
    for (size_t k = 0; k < 4; ++k) {
      const auto& c = corners[cubeFaces[static_cast<size_t>(face)][k] - 1];
      p[k] = {double(c.x), double(c.y)};
      centre = {centre.x + p[k].x / 4, centre.y + p[k].y / 4};
    }
    double area = 0;
    for (size_t k = 0; k < 4; ++k) area += p[k].x * p[(k + 1) % 4].y - p[(k + 1) % 4].x * p[k].y;
    if (std::abs(area) <= bestArea) continue;
    bestArea = std::abs(area);
    for (const Point& q : p) {
      const bool right = q.x > centre.x, below = q.y > centre.y;
      best[below ? (right ? 2 : 3) : (right ? 1 : 0)] = q;
    }
  }
  return best;
}

// The face as the viewer sees it, turned back into picture axes by a placement.
std::vector<uint8_t> Unplaced(const std::vector<uint8_t>& frame, const Square& square,
                              const Placement& placement) {
  std::vector<uint8_t> face(kFaceWidth * kFaceHeight);
  for (int y = 0; y < kFaceHeight; ++y) {
    for (int x = 0; x < kFaceWidth; ++x) {
      const auto [u, v] = Place(placement, (x + 0.5) / kFaceWidth, (y + 0.5) / kFaceHeight);
      auto along = [&](auto coordinate) {
        const double top =
            coordinate(square[0]) + u * (coordinate(square[1]) - coordinate(square[0]));
        const double bottom =
            coordinate(square[3]) + u * (coordinate(square[2]) - coordinate(square[3]));
        return static_cast<int>(std::lround(top + v * (bottom - top)));
      };
      const int sx = std::clamp(along([](Point p) { return p.x; }), 0, 319);
      const int sy = std::clamp(along([](Point p) { return p.y; }), 0, kFaceHeight - 1);
      face[static_cast<size_t>(y * kFaceWidth + x)] = frame[static_cast<size_t>(sy * 320 + sx)];
    }
  }
  return face;
}

// The letter in the middle of a face: its bright levels (7 and up) near the centre.
std::vector<bool> LetterMask(const std::vector<uint8_t>& face) {
  std::vector<bool> mask(face.size());
  for (int y = 0; y < kFaceHeight; ++y) {
    for (int x = 0; x < kFaceWidth; ++x) {
      const double dx = x + 0.5 - kFaceWidth / 2.0, dy = y + 0.5 - kFaceHeight / 2.0;
      const size_t at = static_cast<size_t>(y * kFaceWidth + x);
      mask[at] = dx * dx + dy * dy < 44.0 * 44.0 && face[at] >= 7;
    }
  }
  return mask;
}

// How well a mask matches the letter written upright in the stroke font, fitted to
// the mask's extent (intersection over union).
double LetterMatch(const std::vector<bool>& mask, char letter) {
  struct {
    int left = kFaceWidth, top = kFaceHeight, right = -1, bottom = -1;
  } box;
  for (int y = 0; y < kFaceHeight; ++y) {
    for (int x = 0; x < kFaceWidth; ++x) {
      if (!mask[static_cast<size_t>(y * kFaceWidth + x)]) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  if (box.right < box.left) return 0;
  const double extent = box.bottom - box.top + 1;
  const double halfWidth = extent * 0.1;
  const double height = extent - 2 * halfWidth;
  const std::vector<artwork::Path> strokes = artwork::TextStrokes(
      std::string(1, letter), {box.left + halfWidth, box.top + halfWidth}, height);
  int both = 0, either = 0;
  for (int y = 0; y < kFaceHeight; ++y) {
    for (int x = 0; x < kFaceWidth; ++x) {
      const bool written = artwork::StrokesDistance({x + 0.5, y + 0.5}, strokes) < halfWidth;
      const bool shown = mask[static_cast<size_t>(y * kFaceWidth + x)];
      both += written && shown ? 1 : 0;
      either += written || shown ? 1 : 0;
    }
  }
  return either == 0 ? 0 : double(both) / either;
}

struct HeadOn {
  const char* face;
  int16_t yaw, pitch;
  bool seenFirst;  // the pose the fly-in starts with
};

TEST(CubeFaces, EveryFaceSeenHeadOnReadsAsThePictureNeverMirrored) {
  // Each turn by a quarter brings another face to the viewer.
  const std::array<HeadOn, 6> poses{{{"front", 0, 0, true},
                                     {"right", 90, 0, false},
                                     {"back", 180, 0, false},
                                     {"left", 270, 0, false},
                                     {"top", 0, 90, false},
                                     {"bottom", 0, 270, false}}};
  // The first picture carries a K, the second a Q.
  const std::array<std::pair<char, artwork::Picture>, 2> pictures{
      {{'K', artwork::MakeCubeFace()}, {'Q', artwork::MakeCubePicture2()}}};
  for (const auto& [letter, picture] : pictures) {
    Machine pc;
    const runtime::Geometry geometry(pc);
    runtime::TexturedPolygonFill fill(pc);
    const CubeBuffers buffers{0x2000, 0x3000};
    pc.memory().WriteBlock({buffers.cubeTexture, 0}, picture.pixels.data(), picture.pixels.size());
    for (const HeadOn& head : poses) {
      SCOPED_TRACE(std::string(1, letter) + " on the " + head.face + " face");
      runtime::ObjectPose pose;
      pose.yaw = head.yaw;
      pose.pitch = head.pitch;
      pose.tz = -60;
      DrawCubeFrame(pc, fill, geometry, pose, buffers);
      std::vector<uint8_t> frame(64000);
      pc.memory().ReadBlock({buffers.frameBuffer, 0}, frame.data(), frame.size());
      const Square square = LargestVisibleFace(geometry, ProjectCube(geometry, pose));
      ASSERT_GT(square[1].x - square[0].x, 100);

      Placement best{0, false};
      double bestAgreement = -1;
      double bestMirrored = -1;
      for (bool mirrored : {false, true}) {
        for (int turns = 0; turns < 4; ++turns) {
          const double agreement =
              LetterMatch(LetterMask(Unplaced(frame, square, {turns, mirrored})), letter);
          if (mirrored) bestMirrored = std::max(bestMirrored, agreement);
          if (agreement > bestAgreement) {
            bestAgreement = agreement;
            best = {turns, mirrored};
          }
        }
      }
      EXPECT_GT(bestAgreement, 0.6);
      EXPECT_FALSE(best.mirrored) << "reads mirrored, turned " << best.quarterTurns * 90;
      EXPECT_GT(bestAgreement, bestMirrored + 0.05) << "no clearer than mirrored";
      if (head.seenFirst) {
        EXPECT_EQ(best.quarterTurns, 0) << "not upright";
      }
    }
  }
}

}  // namespace
}  // namespace kalvero::parts::cube
