// The cube's pictures as the viewer reads them.  Each face the cube turns to the
// viewer is taken from the frame as the viewer sees it; every letter on it must be
// the stroke font's letter turned perhaps, never mirrored, and where the viewer
// looks longest (the fly-in and the still hold) one of them must stand upright.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "artwork/pictures/show_pictures.h"
#include "artwork/pictures/stroke_font.h"
#include "parts/cube/cube_frame.h"
#include "parts/cube/movement_script.h"
#include "platform/machine.h"
#include "runtime/geometry/textured_polygon.h"

namespace kalvero::parts::cube {
namespace {

constexpr int kSide = 200;  // the face as seen, resampled to a square

struct Point {
  double x, y;
};

// The largest visible face's corners on the screen: top left, top right, bottom
// right and bottom left as the viewer sees them, whatever the part's corner order.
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

// A square grid of booleans.
struct Mask {
  int width = 0, height = 0;
  std::vector<bool> on;
  bool At(int x, int y) const { return on[static_cast<size_t>(y * width + x)]; }
};

// The face as the viewer sees it, resampled to a square: where its letters are
// (the bright levels 7 and up inside the medallion round the face's centre, of
// `radius` in face widths).
Mask LettersAsSeen(const std::vector<uint8_t>& frame, const Square& square, double radius) {
  Mask mask{kSide, kSide, std::vector<bool>(kSide * kSide)};
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const double u = (x + 0.5) / kSide, v = (y + 0.5) / kSide;
      auto along = [&](auto coordinate) {
        const double top =
            coordinate(square[0]) + u * (coordinate(square[1]) - coordinate(square[0]));
        const double bottom =
            coordinate(square[3]) + u * (coordinate(square[2]) - coordinate(square[3]));
        return static_cast<int>(std::lround(top + v * (bottom - top)));
      };
      const int sx = std::clamp(along([](Point p) { return p.x; }), 0, 319);
      const int sy = std::clamp(along([](Point p) { return p.y; }), 0, 199);
      const double dx = u - 0.5, dy = v - 0.5;
      mask.on[static_cast<size_t>(y * kSide + x)] =
          dx * dx + dy * dy < radius * radius && frame[static_cast<size_t>(sy * 320 + sx)] >= 7;
    }
  }
  return mask;
}

// Each connected group of letter pixels (of some size), cut to its own box.
std::vector<Mask> Blobs(const Mask& mask) {
  std::vector<int> label(mask.on.size(), -1);
  std::vector<Mask> blobs;
  for (int start = 0; start < mask.width * mask.height; ++start) {
    if (!mask.on[size_t(start)] || label[size_t(start)] >= 0) continue;
    std::vector<int> pixels{start}, stack{start};
    label[size_t(start)] = start;
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      const int x = at % mask.width, y = at / mask.width;
      for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int u = x + dx, v = y + dy;
        if (u < 0 || v < 0 || u >= mask.width || v >= mask.height) continue;
        const int next = v * mask.width + u;
        if (!mask.on[size_t(next)] || label[size_t(next)] >= 0) continue;
        label[size_t(next)] = start;
        pixels.push_back(next);
        stack.push_back(next);
      }
    }
    if (pixels.size() < 60) continue;
    int left = mask.width, top = mask.height, right = 0, bottom = 0;
    for (int p : pixels) {
      left = std::min(left, p % mask.width);
      right = std::max(right, p % mask.width);
      top = std::min(top, p / mask.width);
      bottom = std::max(bottom, p / mask.width);
    }
    Mask blob{right - left + 1, bottom - top + 1, {}};
    blob.on.assign(size_t(blob.width * blob.height), false);
    for (int p : pixels)
      blob.on[size_t((p / mask.width - top) * blob.width + p % mask.width - left)] = true;
    blobs.push_back(blob);
  }
  return blobs;
}

// The eight ways a letter can lie: four turns, each maybe mirrored.
struct Placement {
  int quarterTurns;
  bool mirrored;
};

// The blob put back by undoing a placement: mirrored first, then turned clockwise.
Mask Undone(const Mask& blob, const Placement& p) {
  Mask out = blob;
  for (int t = 0; t < p.quarterTurns; ++t) {  // turn anticlockwise once
    Mask turned{out.height, out.width, std::vector<bool>(out.on.size())};
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x)
        turned.on[size_t((out.width - 1 - x) * turned.width + y)] = out.At(x, y);
    out = turned;
  }
  if (p.mirrored) {
    Mask flipped = out;
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x)
        flipped.on[size_t(y * out.width + x)] = out.At(out.width - 1 - x, y);
    out = flipped;
  }
  return out;
}

// How well a blob matches the letter written upright in the stroke font, fitted to
// its box (intersection over union).
double LetterMatch(const Mask& blob, char letter) {
  const double halfWidth = blob.height * 0.1;
  const std::vector<artwork::Path> strokes = artwork::TextStrokes(
      std::string(1, letter), {halfWidth, halfWidth}, blob.height - 2 * halfWidth);
  const double stretch =
      (blob.height - 2 * halfWidth) * 4 / 6 / std::max(1.0, blob.width - 2 * halfWidth);
  int both = 0, either = 0;
  for (int y = 0; y < blob.height; ++y) {
    for (int x = 0; x < blob.width; ++x) {
      const artwork::Vec2 q{halfWidth + (x + 0.5 - halfWidth) * stretch, y + 0.5};
      const bool written = artwork::StrokesDistance(q, strokes) < halfWidth;
      both += written && blob.At(x, y) ? 1 : 0;
      either += written || blob.At(x, y) ? 1 : 0;
    }
  }
  return either == 0 ? 0 : double(both) / either;
}

struct Reading {
  int letters = 0;   // blobs large enough to be letters
  int mirrored = 0;  // of them, read best mirrored
  int upright = 0;   // read best as they stand
};

Reading Read(const Mask& seen, char letter) {
  Reading reading;
  for (const Mask& blob : Blobs(seen)) {
    Placement best{0, false};
    double bestMatch = -1;
    for (bool mirrored : {false, true}) {
      for (int turns = 0; turns < 4; ++turns) {
        const double match = LetterMatch(Undone(blob, {turns, mirrored}), letter);
        if (match > bestMatch) {
          bestMatch = match;
          best = {turns, mirrored};
        }
      }
    }
    if (bestMatch < 0.5) continue;  // a piece of a letter, or no letter
    ++reading.letters;
    reading.mirrored += best.mirrored ? 1 : 0;
    reading.upright += !best.mirrored && best.quarterTurns == 0 ? 1 : 0;
  }
  return reading;
}

struct View {
  std::string what;
  runtime::ObjectPose pose;
  bool looked_at;  // the viewer has time to read it: a letter must stand upright
};

runtime::ObjectPose Pose(int16_t yaw, int16_t pitch) {
  runtime::ObjectPose pose;
  pose.yaw = yaw;
  pose.pitch = pitch;
  pose.tz = -60;
  return pose;
}

// The pose halfway through the still hold, where the script holds the cube near.
runtime::ObjectPose HoldPose(const runtime::Geometry& geometry) {
  MovementScript script(geometry);
  runtime::ObjectPose pose;
  pose.tz = -500;
  int held = 0;
  while (!script.endFlag && held < 25) {
    script.RunRow(
        pose, [] { return uint8_t{0}; }, [] {});
    held += script.state == 8 ? 1 : 0;
  }
  EXPECT_EQ(script.state, 8) << "the script has no hold";
  return pose;
}

TEST(CubeFaces, EveryFaceTheCubeShowsReadsRightNeverMirrored) {
  Machine pc;
  const runtime::Geometry geometry(pc);
  runtime::TexturedPolygonFill fill(pc);
  // Each quarter turn brings another face to the viewer; the fly-in starts at
  // pose 0 and the hold keeps the cube still in front of the viewer.
  const std::vector<View> views = {
      {"the fly-in", Pose(0, 0), true},   {"the hold", HoldPose(geometry), true},
      {"yaw 90", Pose(90, 0), false},     {"yaw 180", Pose(180, 0), false},
      {"yaw 270", Pose(270, 0), false},   {"pitch 90", Pose(0, 90), false},
      {"pitch 270", Pose(0, 270), false}, {"pitch 180", Pose(0, 180), true}};
  // The first picture carries K in a medallion 0.28 of the face across, the second Q
  // in one of 0.22.
  struct Face {
    char letter;
    double medallion;
    artwork::Picture picture;
  };
  const std::array<Face, 2> pictures{
      {{'K', 0.28, artwork::MakeCubeFace()}, {'Q', 0.22, artwork::MakeCubePicture2()}}};
  const CubeBuffers buffers{0x2000, 0x3000};
  for (const auto& [letter, medallion, picture] : pictures) {
    pc.memory().WriteBlock({buffers.cubeTexture, 0}, picture.pixels.data(), picture.pixels.size());
    for (View view : views) {
      SCOPED_TRACE(std::string(1, letter) + " at " + view.what);
      view.pose.tz = -60;  // near enough to read, whatever the script's distance
      DrawCubeFrame(pc, fill, geometry, view.pose, buffers);
      std::vector<uint8_t> frame(64000);
      pc.memory().ReadBlock({buffers.frameBuffer, 0}, frame.data(), frame.size());
      const Square square = LargestVisibleFace(geometry, ProjectCube(geometry, view.pose));
      ASSERT_GT(square[1].x - square[0].x, 80);
      const Reading reading = Read(LettersAsSeen(frame, square, medallion), letter);
      EXPECT_GE(reading.letters, 1);
      EXPECT_EQ(reading.mirrored, 0);
      // The K, seen for a long time both ways up, must read upright both ways; the
      // Q comes only once the cube tumbles.
      if (view.looked_at && letter == 'K') {
        EXPECT_GE(reading.upright, 1) << "no letter stands upright";
      }
    }
  }
}

}  // namespace
}  // namespace kalvero::parts::cube
