/*
 * The star tunnel's steps are tested one at a time: start-up, projection, drawing and erasing,
 * ageing and drift. Expected positions come from ReferenceProject, and expected random results
 * from a generator copied before the call under test. The fixture sets up unchained video memory
 * with cleared planes and a fixed seed, and the tests place stars, pose and direction directly in
 * the tunnel's public fields. A pass may reset stars to random places, so a test that needs a
 * known star must place it again before each pass.
 */
#include "parts/title/star_tunnel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "parts/title/unchained_pages.h"
#include "platform/machine.h"
#include "runtime/geometry/geometry.h"
#include "runtime/geometry/random.h"
#include "tests/parts/title/star_tunnel_reference.h"

namespace kalvero::parts::title {
namespace {

using testing::ReferencePoint;
using testing::ReferenceProject;

class StarTunnelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc_.vga().SetMode(0x13);
    UnchainedInit(pc_);
    ClearAllPlanes(pc_);
    random_.seed = 0x1234ABCD;
  }

  // Four neighbouring pixels share one address, one in each plane, and a row takes 80 addresses.
  // Pixel (201, 57) at start 24000 is in plane 1 at 24000 + 4560 + 50 = 28610.
  uint8_t Plane(int x, int y, uint16_t start) {
    return pc_.vga().plane(x % 4, static_cast<uint16_t>(start + 80 * y + x / 4));
  }
  void SetPlane(int x, int y, uint16_t start, uint8_t v) {
    // Through the map mask, as a program writes it.
    pc_.Out16(0x3C4, static_cast<uint16_t>(0x02 | ((1 << (x % 4)) << 8)));
    pc_.memory().Write8({0xA000, static_cast<uint16_t>(start + 80 * y + x / 4)}, v);
  }
  // Star 0 alone on the screen: the others far off to the side, so each pass
  // resets them without drawing.
  void OnlyStar0(int16_t px, int16_t py, int16_t age) {
    // With the pose at 0, model point 127 at age 1 projects to (-176, -236), so the pass resets
    // these stars. Their new places are random, so this setup holds for one pass only.
    for (auto& s : tunnel_.tunnelStars) s = {127, 127, 1};
    tunnel_.tunnelStars[0] = {px, py, age};
  }

  Machine pc_;
  runtime::Geometry geometry_{pc_};
  runtime::RandomGenerator random_{pc_};
  // Declared last because members are built in order and the tunnel is given the three above.
  StarTunnel tunnel_{pc_, geometry_, random_};
};

TEST_F(StarTunnelTest, StartUpResetsEveryStarFromTheClockAndDrawsADirection) {
  Machine late(
      Machine::Config{.timeOfDay = (13 * 3600 + 7 * 60 + 42) * kSecond + 250 * kMillisecond});
  runtime::Geometry geometry(late);
  runtime::RandomGenerator random(late);
  StarTunnel tunnel(late, geometry, random);
  tunnel.TunnelStartUp();

  // 13:07:42.25 as CX = hours, minutes and DX = seconds, hundredths.
  runtime::RandomGenerator expected(late);
  // The bytes 0D, 07, 2A and 19 are 13, 7, 42 and 25 in hexadecimal.
  expected.seed = 0x0D072A19;
  testing::ReferenceTunnel reference(expected);
  reference.StartUp();
  for (int i = 0; i < StarTunnel::kStarCount; ++i) {
    const auto& star = tunnel.tunnelStars[static_cast<size_t>(i)];
    EXPECT_EQ((testing::ReferenceTunnel::Star{star.px, star.py, star.age}),
              reference.stars[static_cast<size_t>(i)])
        << "star " << i;
    EXPECT_GE(star.px, -250);
    EXPECT_LE(star.px, 249);
  }
  EXPECT_EQ(tunnel.tunnelDirection, reference.direction);
  // Equal seeds show that start-up made just as many draws as the reference: two for each of 99
  // stars and one for the direction.
  EXPECT_EQ(random.seed, reference.random().seed);
  EXPECT_EQ(tunnel.tunnelPose.tz, -130);
  EXPECT_EQ(tunnel.tunnelPose.tx, 0);
  EXPECT_EQ(tunnel.tunnelPose.ty, 0);
}

struct PlacedStar {
  int16_t px, py, age, tx, ty;
};

TEST_F(StarTunnelTest, APassProjectsEachStarFromTheLowBytesOfItsModelPoint) {
  const PlacedStar cases[] = {
      {10, 20, 1, 0, 0},     {-40, 33, 50, 0, 0}, {5, -5, 99, 0, 0},
      {30, 30, 60, 40, -25}, {200, 0, 30, 0, 0},  // 200 counts as -56
      {-56, 0, 30, 0, 0},    {0, 0, 1, 90, 90},   {-12, 7, 77, -90, 13},
  };
  for (const PlacedStar& c : cases) {
    // The star is placed afresh for each case because the pass before may have reset it.
    tunnel_.tunnelStars[0] = {c.px, c.py, c.age};
    tunnel_.tunnelPose.tx = c.tx;
    tunnel_.tunnelPose.ty = c.ty;
    tunnel_.TunnelPass(16000, StarTunnel::Pass::kErase);
    const ReferencePoint expected = ReferenceProject(c.px, c.py, c.age, c.tx, c.ty);
    // The screen point is the one projected before any reset. For {10, 20, 1} the two
    // multiplications turn 10 into 8 and 20 into 18, and z becomes -130, so x = 160 - 21 = 139 and
    // y = 100 - 48 = 52. The case with tx 90 lands at x = -82, yet its point must still be stored.
    EXPECT_EQ((ReferencePoint{tunnel_.tunnelScreen[0].sx, tunnel_.tunnelScreen[0].sy}), expected)
        << "px " << c.px << " py " << c.py << " age " << c.age;
  }
}

TEST_F(StarTunnelTest, AStarsColourFallsWithItsAgeFrom144To132) {
  constexpr uint16_t kStart = 16000;
  // The colour is 144 minus the age divided by 8, rounded down: age 7 still gives 144, age 8 gives
  // 143, and age 99 gives 144 - 12 = 132.
  const std::pair<int16_t, uint8_t> ages[] = {{1, 144}, {7, 144}, {8, 143}, {50, 138}, {99, 132}};
  for (const auto& [age, colour] : ages) {
    // Stars are drawn only over colours 0 and 10, so a pixel left by the previous age could block
    // this one.
    ClearAllPlanes(pc_);
    OnlyStar0(5, -3, age);
    tunnel_.TunnelPass(kStart, StarTunnel::Pass::kDraw);
    const ReferencePoint at = ReferenceProject(5, -3, age, 0, 0);
    EXPECT_EQ(Plane(at.sx, at.sy, kStart), colour) << "age " << age;
    EXPECT_EQ(tunnel_.tunnelStars[0].age, age) << "drawn, not reset";
  }
}

TEST_F(StarTunnelTest, AtAge100AStarIsResetAtItsNextPassWithoutBeingDrawn) {
  OnlyStar0(5, -3, 100);
  const ReferencePoint at = ReferenceProject(5, -3, 100, 0, 0);
  // The point is (128, 132), well inside the screen, so age is the only reason left for the reset.
  ASSERT_TRUE(at.sx >= 0 && at.sx < 320 && at.sy >= 0 && at.sy < 200) << "on the screen";
  runtime::RandomGenerator expected = random_;
  tunnel_.TunnelPass(16000, StarTunnel::Pass::kDraw);
  EXPECT_EQ(Plane(at.sx, at.sy, 16000), 0);
  // Star 0 is the first to be reset in the pass, so it takes the first two random numbers, px
  // before py.
  const auto px = static_cast<int16_t>(expected.Random(500) - 250);
  const auto py = static_cast<int16_t>(expected.Random(500) - 250);
  EXPECT_EQ(tunnel_.tunnelStars[0].px, px);
  EXPECT_EQ(tunnel_.tunnelStars[0].py, py);
  EXPECT_EQ(tunnel_.tunnelStars[0].age, 1);
}

TEST_F(StarTunnelTest, StarsOffAnyEdgeOfTheScreenAreResetAndTheOthersKept) {
  // Left of, right of, above and below the screen, and one inside.
  constexpr int16_t kAge = 5;
  // Depth is negative, so the signs turn round: a px of 120 lands at x = -165, left of the screen,
  // and -120 lands at 490, right of it. The same holds for py, above and below.
  const std::pair<int16_t, int16_t> stars[] = {{120, 0}, {-120, 0}, {0, 120}, {0, -120}, {3, 4}};
  for (auto& s : tunnel_.tunnelStars) s = {3, 4, kAge};
  for (size_t i = 0; i < 5; ++i) tunnel_.tunnelStars[i] = {stars[i].first, stars[i].second, kAge};
  for (const auto& [px, py] : stars) {
    const ReferencePoint at = ReferenceProject(px, py, kAge, 0, 0);
    const bool inside = at.sx >= 0 && at.sx < 320 && at.sy >= 0 && at.sy < 200;
    // Only the inside star has px 3, so this proves the four others really are off the screen
    // before the pass is judged.
    EXPECT_EQ(inside, px == 3) << "the case is where it is meant to be";
  }
  tunnel_.TunnelPass(16000, StarTunnel::Pass::kDraw);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(tunnel_.tunnelStars[i].age, 1) << "star " << i;
  EXPECT_EQ(tunnel_.tunnelStars[4].age, kAge);
  EXPECT_EQ(tunnel_.tunnelStars[4].px, 3);
}

// One pixel's colour before and after a draw or an erase; `what` also serves as the test's name,
// so it must be a unique identifier.
struct PixelCase {
  const char* what;
  StarTunnel::Pass pass;
  uint8_t before;
  uint8_t after;
};

class StarPixelTest : public StarTunnelTest, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(StarPixelTest, DrawsOnlyOnSkyAndErasesOnlyStarColours) {
  const PixelCase c = GetParam();
  constexpr int kX = 201, kY = 57;
  constexpr uint16_t kStart = 24000;
  // The same pixel in the other planes, the pixel beside it, the row above.
  SetPlane(kX - 1, kY, kStart, 10);
  SetPlane(kX + 1, kY, kStart, 0);
  // The neighbours hold values that the operation would change if it strayed: 10 and 0 can be
  // drawn on, and 128 can be erased. The left and right ones share the target's address and differ
  // only in plane, so they also catch a wrong map mask.
  SetPlane(kX, kY - 1, kStart, 128);
  SetPlane(kX, kY, kStart, c.before);
  if (c.pass == StarTunnel::Pass::kDraw) {
    tunnel_.TunnelPlot(kX, kY, kStart, 139);
  } else {
    tunnel_.TunnelErase(kX, kY, kStart);
  }
  EXPECT_EQ(Plane(kX, kY, kStart), c.after) << c.what;
  EXPECT_EQ(Plane(kX - 1, kY, kStart), 10);
  EXPECT_EQ(Plane(kX + 1, kY, kStart), 0);
  EXPECT_EQ(Plane(kX, kY - 1, kStart), 128);
}

// The erase cases sit on both ends of the range 128 to 144 and one step outside each. Erasing
// leaves 0 even where a star covered light sky, so the 10 is not brought back.
INSTANTIATE_TEST_SUITE_P(
    Cases, StarPixelTest,
    ::testing::Values(PixelCase{"PlotOnDarkSky", StarTunnel::Pass::kDraw, 0, 139},
                      PixelCase{"PlotOnLightSky", StarTunnel::Pass::kDraw, 10, 139},
                      PixelCase{"PlotOnStone", StarTunnel::Pass::kDraw, 17, 17},
                      PixelCase{"PlotOnAnotherStar", StarTunnel::Pass::kDraw, 132, 132},
                      PixelCase{"EraseAStarOverLightSky", StarTunnel::Pass::kErase, 139, 0},
                      PixelCase{"EraseLowestStarColour", StarTunnel::Pass::kErase, 128, 0},
                      PixelCase{"EraseHighestStarColour", StarTunnel::Pass::kErase, 144, 0},
                      PixelCase{"EraseBelowTheRange", StarTunnel::Pass::kErase, 127, 127},
                      PixelCase{"EraseAboveTheRange", StarTunnel::Pass::kErase, 145, 145},
                      PixelCase{"EraseKeepsLightSky", StarTunnel::Pass::kErase, 10, 10}),
    [](const auto& test) { return std::string(test.param.what); });

TEST_F(StarTunnelTest, EachFrameAgesEveryStarByTheAgeStep) {
  for (size_t i = 0; i < tunnel_.tunnelStars.size(); ++i) {
    tunnel_.tunnelStars[i].age = static_cast<int16_t>(i);
  }
  tunnel_.tunnelAgeStep = 3;
  tunnel_.TunnelAdvance();
  for (size_t i = 0; i < tunnel_.tunnelStars.size(); ++i) {
    // The oldest star goes from 98 to 101: advancing only adds, and the reset at 100 is left to
    // the next pass.
    EXPECT_EQ(tunnel_.tunnelStars[i].age, static_cast<int16_t>(i + 3));
  }
}

// A direction from 1 to 8, the pose before, whether it moves, and the pose after. Direction 1 is
// +x, 3 is +y, 5 is -x and 7 is -y, with the diagonals between them.
struct DriftCase {
  uint8_t direction;
  int16_t tx, ty;
  bool moves;
  int16_t txAfter, tyAfter;
};

class DriftTest : public StarTunnelTest, public ::testing::WithParamInterface<DriftCase> {};

TEST_P(DriftTest, MovesWhileTheLimitAllowsAndOtherwiseTurnsWithoutMoving) {
  const DriftCase c = GetParam();
  tunnel_.tunnelDirection = c.direction;
  tunnel_.tunnelPose.tx = c.tx;
  tunnel_.tunnelPose.ty = c.ty;
  // Copied before the call, so it can tell whether a random number was drawn and which one.
  runtime::RandomGenerator expected = random_;
  tunnel_.TunnelAdvance();
  EXPECT_EQ(tunnel_.tunnelPose.tx, c.txAfter);
  EXPECT_EQ(tunnel_.tunnelPose.ty, c.tyAfter);
  if (c.moves) {
    EXPECT_EQ(tunnel_.tunnelDirection, c.direction);
    // A move must use no random number, or all later draws would shift.
    EXPECT_EQ(random_.seed, expected.seed);
  } else {
    // The turn may pick the same direction again, so the test compares with the expected roll and
    // does not ask for a change.
    EXPECT_EQ(tunnel_.tunnelDirection, expected.Random(8) + 1);
  }
}

// Each direction is tried one step before a limit of 90 or -90 and at it. A diagonal needs both
// axes free: direction 2 at (89, 90) stays put although x could still move.
INSTANTIATE_TEST_SUITE_P(
    Table, DriftTest,
    ::testing::Values(DriftCase{1, 0, 0, true, 1, 0}, DriftCase{1, 89, 0, true, 90, 0},
                      DriftCase{1, 90, 0, false, 90, 0}, DriftCase{2, 10, 20, true, 11, 21},
                      DriftCase{2, 89, 90, false, 89, 90}, DriftCase{2, 90, 0, false, 90, 0},
                      DriftCase{3, 50, 89, true, 50, 90}, DriftCase{3, 0, 90, false, 0, 90},
                      DriftCase{4, -89, 89, true, -90, 90}, DriftCase{4, -90, 0, false, -90, 0},
                      DriftCase{4, 0, 90, false, 0, 90}, DriftCase{5, -89, 7, true, -90, 7},
                      DriftCase{5, -90, 7, false, -90, 7}, DriftCase{6, -89, -89, true, -90, -90},
                      DriftCase{6, 0, -90, false, 0, -90}, DriftCase{7, 3, -89, true, 3, -90},
                      DriftCase{7, 3, -90, false, 3, -90}, DriftCase{8, 89, -89, true, 90, -90},
                      DriftCase{8, 90, 0, false, 90, 0}, DriftCase{8, 0, -90, false, 0, -90}),
    [](const auto& test) {
      const DriftCase& c = test.param;
      // Test names can't hold a minus sign, so M stands for it: direction 4 at (-89, 89) becomes
      // Direction4AtM89_89.
      auto n = [](int v) { return (v < 0 ? "M" : "") + std::to_string(std::abs(v)); };
      return "Direction" + std::to_string(c.direction) + "At" + n(c.tx) + "_" + n(c.ty);
    });

}  // namespace
}  // namespace kalvero::parts::title
