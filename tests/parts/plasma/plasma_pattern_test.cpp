/*
 * Checks the plasma's integer mathematics from three sides: a few pattern values worked by hand,
 * the whole pattern in memory against a floating-point reference, and the square root and sine
 * helpers by themselves. A fault in a helper would also show in the pattern, so the helper tests
 * tell where to look.
 */
#include "parts/plasma/plasma_pattern.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/machine.h"
#include "tests/parts/plasma/plasma_reference.h"

namespace kalvero::parts::plasma {
namespace {

struct PatternCase {
  int16_t x, y;
  uint8_t value;
};

// Worked by hand: 256 sin(4 floor(r) degrees) / 4 + 256 cos(x degrees) / 2,
// both halves rounded down, low 8 bits.
TEST(PlasmaPatternTest, ValuesWorkedByHand) {
  const PatternCase cases[] = {
      {0, 0, 128},      // r 0: 0 + 256 / 2
      {1, 0, 132},      // sin 4 -> 18 / 4 = 4, cos 1 -> 256 / 2
      {3, 4, 150},      // r 5: sin 20 -> 88 / 4 = 22, cos 3 -> 256 / 2
      {90, 0, 0},       // sin 360 and cos 90 are 0
      {180, 0, 128},    // cos 180 -> -256 / 2 = -128
      {200, 0, 198},    // sin 80 -> 252 / 4 = 63, cos 200 -> -241 / 2 = -121
      {100, 150, 234},  // r 180: 0, cos 100 -> -44 / 2 = -22
      {319, 199, 151},  // r 375: sin 60 -> 222 / 4 = 55, cos 319 -> 193 / 2 = 96
  };
  // The low 8 bits wrap negative sums: at 200, 0 the halves give 63 - 121 = -58, stored as 256 -
  // 58 = 198.
  for (const PatternCase& c : cases) {
    EXPECT_EQ(PlasmaPatternValue(c.x, c.y), c.value) << "at " << c.x << ", " << c.y;
  }
}

TEST(PlasmaPatternTest, WholePatternMatchesTheFloatingPointFormula) {
  Machine pc;
  constexpr uint16_t kSegment = 0x2000;
  BuildPlasmaPattern(SegmentView(pc.memory(), kSegment));
  for (int y = 0; y < kPatternHeight; ++y) {
    for (int x = 0; x < kPatternWidth; ++x) {
      const auto at = static_cast<uint16_t>(y * 320 + x);
      ASSERT_EQ(pc.memory().Read8({kSegment, at}), testing::ReferencePattern(x, y))
          << "at " << x << ", " << y;
    }
  }
}

TEST(PlasmaPatternTest, SquareRootIsTheFloorForEveryDistanceOnTheScreen) {
  // This is 141362, too large for 16 bits, and its root rounds down to 375, the largest radius on
  // the screen.
  constexpr uint32_t kFarthest = 319 * 319 + 199 * 199;
  for (uint32_t v = 0; v <= kFarthest; ++v) {
    ASSERT_EQ(SquareRoot(v), static_cast<int16_t>(std::sqrt(static_cast<double>(v)))) << v;
  }
}

TEST(PlasmaPatternTest, SineTableCoversACosineOfAWholeTurn) {
  EXPECT_EQ(PlasmaSin(0), 0);
  EXPECT_EQ(PlasmaSin(90), 256);
  EXPECT_EQ(PlasmaSin(270), -256);
  // A cosine is the sine 90 degrees further on, so a cosine of 360 needs the sine of 450.
  EXPECT_EQ(PlasmaSin(450), 256);   // 450 mod 360
  // The pattern takes the sine of four times the radius, so the farthest corner asks for 4 * 375 =
  // 1500, four turns and 60 degrees.
  EXPECT_EQ(PlasmaSin(1500), 222);  // 60 degrees
  EXPECT_EQ(PlasmaCos(0), 256);
  EXPECT_EQ(PlasmaCos(180), -256);
  EXPECT_EQ(PlasmaCos(360), 256);
  EXPECT_EQ(PlasmaCos(60), 128);
}

}  // namespace
}  // namespace kalvero::parts::plasma
