#include "parts/emblem/emblem_scene.h"

#include <gtest/gtest.h>

#include <cmath>

#include "parts/emblem/emblem_model.h"
#include "platform/vga.h"
#include "tests/parts/emblem/emblem_fixture.h"

namespace kalvero::parts::emblem {
namespace {

using testing::DifferenceFromBackground;
using testing::PagePixel;

class EmblemSceneTest : public ::testing::Test {
 protected:
  EmblemSceneTest() { rig_.stage.pose.tz = -500; }

  // Fills every byte of both pages with `value`.
  void FillPages(uint8_t value) {
    rig_.pc.Out16(ports::kSequencer, 0x0F02);
    rig_.pc.memory().Fill({ports::kVgaSegment, 0}, value, 32000);
  }
  // Runs a scene that the player ends after exactly `frames` frames.
  void RunFrames(uint8_t freshPages, int frames) {
    rig_.SetSyncForFrames(frames, kEmblemSync, 7);
    scene_.RunEmblemScene(freshPages, 7);
    ASSERT_EQ(scene_.frameCounter, frames);
    rig_.player.resident().Set(kEmblemSync, 0);
  }

  testing::EmblemRig rig_;
  EmblemScene scene_{rig_.stage, rig_.link};
};

TEST_F(EmblemSceneTest, ASceneWhoseTargetIsAlreadySetDrawsExactlyOneFrame) {
  // The byte is 0 already: the check comes after the frame.
  scene_.RunEmblemScene(0, 0);
  EXPECT_EQ(scene_.frameCounter, 1);
  EXPECT_EQ(rig_.pc.vga().latchedStart(), kFirstPage);
  EXPECT_EQ(rig_.stage.drawPage, kSecondPage);
  // Drawn on page 0 about the centre; page 16000 untouched but for the box
  // of nothing.
  const testing::PageDifference drawn = DifferenceFromBackground(rig_.pc, kFirstPage);
  EXPECT_GT(drawn.count, 100);
  EXPECT_LE(drawn.minX, 160);
  EXPECT_GE(drawn.maxX, 160);
  EXPECT_EQ(DifferenceFromBackground(rig_.pc, kSecondPage).count, 0);
  EXPECT_EQ(rig_.stage.pose.tz, -495);
  // The next scene goes on from there: choreography and pose are not reset.
  scene_.RunEmblemScene(0, 0);
  EXPECT_EQ(rig_.stage.pose.tz, -490);
}

TEST_F(EmblemSceneTest, SetsTheTwoRedRampsAsTheDacKeepsThem) {
  scene_.RunEmblemScene(0, 0);
  const auto& dac = rig_.pc.vga().dac();
  for (int e = 84; e <= 171; ++e) {
    int red = 0;
    if (e >= 128) red = 20 + (e - 128);
    if (e >= 84 && e <= 107) red = 40 + (e - 84);
    if (e >= 108 && e <= 127) red = e - 108;
    EXPECT_EQ(dac[static_cast<size_t>(3 * e)], red) << "entry " << e;
    EXPECT_EQ(dac[static_cast<size_t>(3 * e + 1)], 0) << "entry " << e;
    EXPECT_EQ(dac[static_cast<size_t>(3 * e + 2)], 0) << "entry " << e;
  }
}

struct ColourCase {
  const char* what;
  int16_t z;  // of all 32 rotated points, none turned: light 0
  uint8_t colour;
};

TEST_F(EmblemSceneTest, FaceColourIs158LessTheDepthModulo256) {
  const ColourCase kCases[] = {
      {"near", -200, 158 - 12},         // 800 >> 6
      {"depth 158", -2528, 0},          // 10112 >> 6 = 158
      {"depth 159 wraps", -2544, 255},  // 10176 >> 6 = 159
      {"depth 200 wraps", -3200, 214},  // 12800 >> 6 = 200
      {"behind, unsigned", 100, 165},   // -400 as 65136 >> 6 = 1017
  };
  for (const ColourCase& c : kCases) {
    // Every point in one place: each face's first three points are collinear.
    for (RotatedPoint& r : scene_.rotated) r = {3, -4, c.z};
    for (ScreenPoint& s : scene_.projected) s = {160, 100};
    scene_.DrawFaces();
    for (size_t f = 0; f < kFaceCount; ++f) {
      EXPECT_EQ(scene_.faceColour[f], c.colour) << c.what << ", face " << f + 1;
    }
  }
  // With light: face 1's first three points (5, 21, 24) turned to the light
  // give 9; its depth is (4 x 200 - 1) >> 6 = 12.
  for (RotatedPoint& r : scene_.rotated) r = {0, 0, -200};
  scene_.rotated[21 - 1] = {0, 1, -200};
  scene_.rotated[24 - 1] = {-1, 0, -199};
  scene_.DrawFaces();
  EXPECT_EQ(scene_.faceColour[0], 158 - 12 + 9);
}

TEST_F(EmblemSceneTest, OnlyFacesTurnedToTheViewerAreDrawn) {
  // Face on: the cap at z = 10 (face 17) faces the viewer, the one at z = 0
  // (face 18, drawn last) does not and must not cover it.
  scene_.TransformPoints();
  scene_.DrawFaces();
  ASSERT_NE(scene_.faceColour[17 - 1], scene_.faceColour[18 - 1]);
  const ScreenPoint outer = scene_.projected[1 - 1], inner = scene_.projected[5 - 1];
  const int x = (outer.x + inner.x) / 2, y = (outer.y + inner.y) / 2;
  EXPECT_EQ(PagePixel(rig_.pc, kFirstPage, x, y), scene_.faceColour[17 - 1]) << "the frame";
  EXPECT_EQ(PagePixel(rig_.pc, kFirstPage, 160, 100), testing::BackgroundPixel(160, 100))
      << "the diamond ring's hole";
}

struct TraceCase {
  int frames;
  uint8_t freshPages;
};

class EmblemTraceTest : public EmblemSceneTest, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(EmblemTraceTest, TheBoxRestoreLeavesNoTraceOfEarlierFrames) {
  RunFrames(GetParam().freshPages, GetParam().frames);
  // The shown page holds the last frame and nothing outside its box.
  const uint16_t shown = rig_.pc.vga().latchedStart();
  ASSERT_NE(shown, rig_.stage.drawPage);
  const testing::PageDifference last = DifferenceFromBackground(rig_.pc, shown);
  EXPECT_GT(last.count, 0);
  EXPECT_GE(last.minX, scene_.currentBox.minX);
  EXPECT_LE(last.maxX, scene_.currentBox.maxX);
  EXPECT_GE(last.minY, scene_.currentBox.minY);
  EXPECT_LE(last.maxY, scene_.currentBox.maxY);
  // The page to draw next is the background again.
  EXPECT_EQ(DifferenceFromBackground(rig_.pc, rig_.stage.drawPage).count, 0);
}

// The approach, the sway, the tipping and the yaw.
INSTANTIATE_TEST_SUITE_P(Frames, EmblemTraceTest,
                         ::testing::Values(TraceCase{3, 0}, TraceCase{60, 0}, TraceCase{140, 1},
                                           TraceCase{400, 0}));

TEST_F(EmblemSceneTest, FreshPagesCopyTheWholeBackgroundInTheFirstTwoFrames) {
  // What a burst left on both pages.
  FillPages(200);
  RunFrames(1, 2);
  // Frame 0 went onto the leftovers of page 0, frame 1 onto page 16000 after
  // its full copy; page 0 then got its own copy.
  EXPECT_EQ(rig_.pc.vga().latchedStart(), kSecondPage);
  const testing::PageDifference shown = DifferenceFromBackground(rig_.pc, kSecondPage);
  EXPECT_GE(shown.minX, scene_.currentBox.minX);
  EXPECT_LE(shown.maxX, scene_.currentBox.maxX);
  EXPECT_GE(shown.minY, scene_.currentBox.minY);
  EXPECT_LE(shown.maxY, scene_.currentBox.maxY);
  EXPECT_EQ(DifferenceFromBackground(rig_.pc, kFirstPage).count, 0);
}

TEST_F(EmblemSceneTest, WithoutFreshPagesOnlyTheBoxesAreRestored) {
  FillPages(200);
  RunFrames(0, 2);
  // The corner far from every box keeps what was there.
  EXPECT_EQ(PagePixel(rig_.pc, kFirstPage, 300, 180), 200);
  EXPECT_EQ(PagePixel(rig_.pc, kSecondPage, 300, 180), 200);
}

}  // namespace
}  // namespace kalvero::parts::emblem
