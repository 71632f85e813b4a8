/*
 * Checks the angle arithmetic alone, then whole plasma frames drawn into the video memory of a
 * Machine. The fixture sets mode 13h and builds the pattern before each test. DrawPlasmaFrame
 * steps the angles before it draws, so the tests read them back after the call and hand those to
 * the reference.
 */
#include "parts/plasma/plasma_frame.h"

#include <gtest/gtest.h>

#include "parts/plasma/plasma_pattern.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "tests/parts/plasma/plasma_reference.h"

namespace kalvero::parts::plasma {
namespace {

constexpr uint16_t kPatternSegment = 0x2000;

struct AngleCase {
  int16_t angle;
  uint16_t speed;
  int16_t advanced;
};

TEST(PlasmaAngleTest, AnglesComeBackIntoAWholeTurnWith360Kept) {
  const AngleCase cases[] = {
      {355, 8, 3}, {352, 8, 360}, {360, 8, 8}, {359, 1, 360}, {360, 1, 1}, {0, 8, 8},
  };
  // 355 + 8 = 363 comes back as 3, while 352 + 8 = 360 stays 360.
  for (const AngleCase& c : cases) {
    EXPECT_EQ(AdvanceAngle(c.angle, c.speed), c.advanced) << c.angle << " + " << c.speed;
  }
}

TEST(PlasmaAngleTest, WindowOriginsSpanHalfTheScreen) {
  // The origin is a scaled sine or cosine plus half its span: at 90 degrees 256 * 80 >> 8 = 80,
  // and 80 + 80 = 160.
  EXPECT_EQ(WindowX(90), 160);
  EXPECT_EQ(WindowX(0), 80);
  EXPECT_EQ(WindowX(270), 0);
  EXPECT_EQ(WindowX(210), 40);  // sin 210 -> -128: -10240 >> 8 = -40
  EXPECT_EQ(WindowY(0), 100);
  EXPECT_EQ(WindowY(360), 100);
  EXPECT_EQ(WindowY(180), 0);
  EXPECT_EQ(WindowY(90), 50);
}

class PlasmaFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc_.vga().SetMode(0x13);
    BuildPlasmaPattern(pattern_);
  }
  uint8_t Video(uint16_t offset) { return pc_.memory().Read8({0xA000, offset}); }
  // Angles 1..8 as they are after the frame's step.
  static std::array<int, 8> AnglesOf(const PlasmaFrames& frames) {
    std::array<int, 8> a{};
    for (size_t k = 0; k < 8; ++k) a[k] = frames.plasmaAngle[k];
    return a;
  }
  void ExpectHalfHolds(uint16_t half, const std::vector<uint8_t>& cells) {
    for (int r = 0; r < 100; ++r) {
      for (int x = 0; x < 320; ++x) {
        // A cell is two pixels wide, so pixels 318 and 319 both show cell 159 of their row.
        ASSERT_EQ(Video(static_cast<uint16_t>(half + r * 320 + x)),
                  cells[static_cast<size_t>(r * 160 + x / 2)])
            << "row " << r << " pixel " << x;
      }
    }
  }

  Machine pc_;
  SegmentView pattern_{pc_.memory(), kPatternSegment};
  SegmentView video_{pc_.memory(), 0xA000};
  PlasmaFrames frames_;
};

TEST_F(PlasmaFrameTest, FramesAlternateBetweenTheHalvesAndShowTheOneJustDrawn) {
  frames_.PlasmaSetup();
  frames_.DrawPlasmaFrame(pattern_, video_);
  // The start address counts groups of four pixels: 8000 is the half at offset 32000.
  EXPECT_EQ(frames_.showStart, 8000);
  EXPECT_EQ(frames_.drawPage, 0);
  ExpectHalfHolds(32000, testing::ReferenceCells(AnglesOf(frames_)));
  for (uint16_t off = 0; off < 32000; ++off) ASSERT_EQ(Video(off), 0) << off;

  frames_.DrawPlasmaFrame(pattern_, video_);
  EXPECT_EQ(frames_.showStart, 0);
  EXPECT_EQ(frames_.drawPage, 32000);
  ExpectHalfHolds(0, testing::ReferenceCells(AnglesOf(frames_)));
}

TEST_F(PlasmaFrameTest, LargestOriginsReadNoFurtherThanTheLastPatternByte) {
  // Only byte 63999 of the pattern counts; the block's bytes after it would
  // add to the sum if they were read.
  pc_.memory().Fill({kPatternSegment, 0}, 0, 64000);
  // At origin 160, 100 a window's last cell reads x 319, y 199, which is offset 63999; these 1536
  // bytes fill the rest of the 64 KB segment.
  pc_.memory().Fill({kPatternSegment, 64000}, 1, 1536);
  pc_.memory().Write8({kPatternSegment, 63999}, 1);
  frames_.PlasmaSetup();
  for (size_t k = 0; k < 8; ++k) {
    // x from angles 7, 5, 1, 3 at 90 degrees, y from 4, 2, 6, 8 at 360 degrees.
    const bool xAngle = k == 6 || k == 4 || k == 0 || k == 2;
    // The frame adds the speed before using the angle, so it is taken off here to land exactly on
    // 90 or 360.
    frames_.plasmaAngle[k] = static_cast<int16_t>((xAngle ? 90 : 360) - frames_.plasmaSpeed[k]);
  }
  frames_.DrawPlasmaFrame(pattern_, video_);
  for (uint16_t off = 32000; off < 63998; ++off) ASSERT_EQ(Video(off), 0) << off;
  // Each of the four windows adds its 1 in the last cell, which covers both pixels.
  EXPECT_EQ(Video(63998), 4);
  EXPECT_EQ(Video(63999), 4);
}

}  // namespace
}  // namespace kalvero::parts::plasma
