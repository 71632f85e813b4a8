/*
 * Checks the cube from pose to pixels against reference results. A pose is projected into eight
 * screen corners, and these decide which faces show and give each face its polygon. The last test
 * draws a whole frame from a pose and a texture and compares the memory byte by byte. Faces and
 * corners are indexed from 0 in the code but numbered from 1 in comments and messages.
 */
#include "parts/cube/cube_model.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "parts/cube/cube_frame.h"
#include "platform/machine.h"
#include "runtime/geometry/textured_polygon.h"
#include "tests/parts/cube/cube_fixture.h"
#include "tests/parts/cube/cube_reference.h"

namespace kalvero::parts::cube {
namespace {

TEST(CubeModelTest, CornersAndVisibleFacesMatchTheReference) {
  Machine pc;
  const runtime::Geometry geometry(pc);
  // The fifth value, 0 in each pose, is not copied into the ObjectPose below; a pose with another
  // value there would need a line for it.
  const std::vector<testing::CubePose> poses = {{0, 0, 0, 0, 0, -500},
                                                {0, 340, 356, 0, 0, -70},
                                                {120, 160, 356, 0, 0, -50},
                                                {37, 359, 181, 11, 0, -70},
                                                {300, 45, 90, -7, 0, -150}};
  for (const testing::CubePose& q : poses) {
    SCOPED_TRACE(::testing::Message() << q.yaw << " " << q.pitch << " " << q.roll);
    runtime::ObjectPose pose;
    pose.yaw = static_cast<int16_t>(q.yaw);
    pose.pitch = static_cast<int16_t>(q.pitch);
    pose.roll = static_cast<int16_t>(q.roll);
    pose.tx = static_cast<int16_t>(q.tx);
    pose.tz = static_cast<int16_t>(q.tz);
    const ProjectedCorners corners = ProjectCube(geometry, pose);
    const auto want = testing::ReferenceCorners(q);
    for (size_t c = 0; c < 8; ++c) {
      EXPECT_EQ(corners[c].x, want[c].x) << "corner " << c + 1;
      EXPECT_EQ(corners[c].y, want[c].y) << "corner " << c + 1;
    }
    // Faces are gathered in rising order, and the vectors match only if the reference lists them
    // the same way.
    std::vector<int> visible;
    for (int f = 0; f < 6; ++f) {
      if (FaceVisible(geometry, corners, f)) visible.push_back(f);
    }
    EXPECT_EQ(visible, testing::ReferenceVisibleFaces(want));
  }
}

TEST(CubeModelTest, AFaceSeenEdgeOnCountsAsVisible) {
  Machine pc;
  const runtime::Geometry geometry(pc);
  ProjectedCorners corners{};
  // Face 2 is corners 2, 6, 7, 3: put them on one line.
  corners[1] = {100, 100};
  // Steps of (20, 10) keep the four points on one line, so the face has no area.
  corners[5] = {120, 110};
  corners[6] = {140, 120};
  corners[2] = {160, 130};
  EXPECT_TRUE(FaceVisible(geometry, corners, 1));
  std::swap(corners[5], corners[6]);  // now turned away
  // Corner 6 keeps (140, 120) from the swap while corner 7 moves to (150, 100). The turn from
  // corner 2 through 6 to 7 is then 40 * -20 - 20 * 10 = -1000, where the line gave 0.
  corners[6] = {150, 100};
  EXPECT_FALSE(FaceVisible(geometry, corners, 1));
}

TEST(CubeModelTest, FaceCornersGoInReverseOrder) {
  ProjectedCorners corners{};
  // Each x holds its corner's index, so the expected 7, 3, 0, 4 is the list 5, 1, 4, 8 read
  // backwards, less one.
  for (int16_t c = 0; c < 8; ++c)
    corners[static_cast<size_t>(c)] = {c, static_cast<int16_t>(10 * c)};
  // Face 5 is corners 5, 1, 4, 8.
  const auto screen = FaceScreenVertices(corners, 4);
  EXPECT_EQ(screen[0].x, 7);
  EXPECT_EQ(screen[1].x, 3);
  EXPECT_EQ(screen[2].x, 0);
  EXPECT_EQ(screen[3].x, 4);
}

TEST(CubeFrameTest, ACubePastBothSidesIsClippedToTheRows) {
  // Nearer than the script ever flies: the front face, 14 units off, reaches
  // past both sides, the top and the bottom.
  Machine pc;
  const runtime::Geometry geometry(pc);
  runtime::TexturedPolygonFill fill(pc);
  const CubeBuffers buffers{0x2000, 0x3000};
  const std::vector<uint8_t> texture = testing::MergedCubeTexture();
  pc.memory().WriteBlock({buffers.cubeTexture, 0}, texture.data(), texture.size());
  pc.memory().Fill({buffers.frameBuffer, 0}, 0x5A, 0x10000);
  const testing::CubePose q{0, 0, 5, 0, 0, -24};
  const auto corners = testing::ReferenceCorners(q);
  // Unless corners lie off both sides, the frame could match without any clipping at the sides.
  ASSERT_TRUE(std::any_of(corners.begin(), corners.end(), [](auto p) { return p.x < 0; }));
  ASSERT_TRUE(std::any_of(corners.begin(), corners.end(), [](auto p) { return p.x >= 320; }));

  runtime::ObjectPose pose;
  pose.roll = 5;
  pose.tz = -24;
  DrawCubeFrame(pc, fill, geometry, pose, buffers);
  std::vector<uint8_t> frame(0x10000);
  pc.memory().ReadBlock({buffers.frameBuffer, 0}, frame.data(), frame.size());
  const std::vector<uint8_t> want = testing::ReferenceCubeFrame(q, texture);
  for (size_t at = 0; at < want.size(); ++at)
    ASSERT_EQ(frame[at], want[at]) << "at " << at % 320 << "," << at / 320;
  // Past the end of the reference frame the 5Ah fill must survive, which catches rows drawn below
  // the picture.
  for (size_t at = want.size(); at < frame.size(); ++at) ASSERT_EQ(frame[at], 0x5A) << at;
}

}  // namespace
}  // namespace kalvero::parts::cube
