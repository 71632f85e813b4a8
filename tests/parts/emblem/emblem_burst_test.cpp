#include "parts/emblem/emblem_burst.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "parts/emblem/face_shade.h"
#include "platform/vga.h"
#include "runtime/geometry/random.h"
#include "runtime/player/frame_timer.h"
#include "tests/parts/emblem/emblem_fixture.h"

namespace kalvero::parts::emblem {
namespace {

using testing::DifferenceFromBackground;

// The generator as its rule says: seed x 134775813 + 1, then (seed x n) div 2^32.
struct ReferenceGenerator {
  uint32_t seed = 0;
  int Draw(int n) {
    seed = seed * 134775813u + 1u;
    return static_cast<int>((uint64_t{seed} * static_cast<uint64_t>(n)) >> 32);
  }
  int Drift() {
    int v = Draw(2) == 1 ? 3 : 2;
    return Draw(2) == 1 ? -v : v;
  }
};

// One frame's turn of an angle, as the rule says.
int Turn(int angle, int speed) {
  angle = angle >= 360 ? angle - 360 : angle + speed;
  return angle <= 0 ? angle + 360 : angle;
}

class EmblemBurstTest : public ::testing::Test {
 protected:
  EmblemBurstTest() {
    timer_.TimerInstall(true);
    rig_.stage.pose = {350, 355, 340, 4, -3, -125};
  }

  testing::EmblemRig rig_;
  runtime::FrameTimer timer_{rig_.pc};
  runtime::RandomGenerator random_{rig_.pc};
  EmblemBurst burst_{rig_.stage, timer_, random_};
};

TEST(BurstPieceTest, EachWallFaceGivesTwoTrianglesOfModelPoints) {
  struct Case {
    uint8_t piece;
    std::array<std::array<int, 3>, 3> points;
  };
  // Face 1 is (5, 21, 24, 8), face 16 is (17, 18, 2, 1).
  const Case kCases[] = {
      {1, {{{-10, 15, 0}, {-10, 15, 10}, {-10, -15, 10}}}},
      {2, {{{-10, 15, 0}, {-10, -15, 10}, {-10, -15, 0}}}},
      {31, {{{-15, 20, 10}, {15, 20, 10}, {15, 20, 0}}}},
      {32, {{{-15, 20, 10}, {15, 20, 0}, {-15, 20, 0}}}},
  };
  for (const Case& c : kCases) {
    const std::array<ModelPoint, 3> t = PieceTriangle(c.piece);
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(t[k].x, c.points[k][0]) << "piece " << int{c.piece} << " corner " << k;
      EXPECT_EQ(t[k].y, c.points[k][1]) << "piece " << int{c.piece} << " corner " << k;
      EXPECT_EQ(t[k].z, c.points[k][2]) << "piece " << int{c.piece} << " corner " << k;
    }
  }
}

TEST_F(EmblemBurstTest, SetUpTakesThePoseAndTheGeneratorsNextDrawsInOrder) {
  ReferenceGenerator reference;
  for (int round = 0; round < 2; ++round) {
    burst_.SetUpBurst();
    for (size_t i = 0; i < kPieceCount; ++i) {
      const BurstPiece& p = burst_.pieces[i];
      SCOPED_TRACE(::testing::Message() << "round " << round << " piece " << i + 1);
      EXPECT_EQ(p.yaw, 350);
      EXPECT_EQ(p.pitch, 355);
      EXPECT_EQ(p.roll, 340);
      EXPECT_EQ(p.tx, 4);
      EXPECT_EQ(p.ty, -3);
      EXPECT_EQ(p.tz, -125);
      EXPECT_EQ(p.vx, reference.Drift());
      EXPECT_EQ(p.vy, reference.Drift());
      EXPECT_EQ(p.yawSpeed, reference.Draw(6) + 1);
      EXPECT_EQ(p.pitchSpeed, reference.Draw(6) + 1);
      EXPECT_EQ(p.rollSpeed, reference.Draw(6) + 1);
    }
  }
  // Never reseeded: the second set-up went on with the sequence.
  EXPECT_EQ(random_.seed, reference.seed);
}

TEST_F(EmblemBurstTest, EightGivesNineFramesOutAndMinusEightNineBackOnTheSamePieces) {
  const VirtualTime start = rig_.pc.Now();
  burst_.RunBurst(8);
  EXPECT_EQ(burst_.frameCounter, 9);
  const VirtualTime out = rig_.pc.Now();
  const std::array<BurstPiece, kPieceCount> flown = burst_.pieces;
  // Each frame waits for its own timer tick at the BIOS rate.
  const VirtualTime tick = 65536 * kSecond / 1193180;
  EXPECT_GE(out - start, 8 * tick);
  EXPECT_LE(out - start, 10 * tick);
  for (size_t i = 0; i < kPieceCount; ++i) {
    EXPECT_EQ(
        burst_.faceColour[i],
        158 + FaceShade(burst_.rotated[i][0].x, burst_.rotated[i][0].y, burst_.rotated[i][0].z,
                        burst_.rotated[i][1].x, burst_.rotated[i][1].y, burst_.rotated[i][1].z,
                        burst_.rotated[i][2].x, burst_.rotated[i][2].y, burst_.rotated[i][2].z))
        << "piece " << i + 1;
  }
  // The pieces are shown; the page to draw next is clean.
  EXPECT_GT(DifferenceFromBackground(rig_.pc, rig_.pc.vga().latchedStart()).count, 0);
  EXPECT_EQ(DifferenceFromBackground(rig_.pc, rig_.stage.drawPage).count, 0);

  burst_.RunBurst(-8);
  EXPECT_EQ(burst_.frameCounter, 9);
  bool notRetraced = false;
  for (size_t i = 0; i < kPieceCount; ++i) {
    const BurstPiece& f = flown[i];
    const BurstPiece& p = burst_.pieces[i];
    SCOPED_TRACE(::testing::Message() << "piece " << i + 1);
    EXPECT_EQ(p.vx, -f.vx);
    EXPECT_EQ(p.yawSpeed, -f.yawSpeed);
    // The drift is undone exactly.
    EXPECT_EQ(p.tx, 4);
    EXPECT_EQ(p.ty, -3);
    // The angles as the rule turns them: 9 frames forward, 9 backward.
    int yaw = 350, pitch = 355, roll = 340;
    for (int k = 0; k < 18; ++k) {
      const int sign = k < 9 ? 1 : -1;
      roll = Turn(roll, sign * f.rollSpeed);
      pitch = Turn(pitch, sign * f.pitchSpeed);
      yaw = Turn(yaw, sign * f.yawSpeed);
    }
    EXPECT_EQ(p.yaw, yaw);
    EXPECT_EQ(p.pitch, pitch);
    EXPECT_EQ(p.roll, roll);
    notRetraced |= p.yaw != 350 || p.pitch != 355 || p.roll != 340;
  }
  EXPECT_TRUE(notRetraced) << "a wrap at 360 costs a step that the way back does not give";
}

TEST_F(EmblemBurstTest, APiecePulledBackToTheBottomEdgeStaysOnItsPage) {
  for (size_t i = 0; i < kPieceCount; ++i) {
    burst_.triangles[i] = {ModelPoint{0, 0, 0}, ModelPoint{0, 0, 0}, ModelPoint{0, 0, 0}};
    burst_.pieces[i] = {0, 0, 0, -170, 0, -350, 0, 0, 0, 0, 0};
  }
  // Corners at (160, 250), (62, 250) and (160, 152): the two low ones are
  // pulled back to y = 200.
  burst_.triangles[0] = {ModelPoint{0, 0, 0}, ModelPoint{100, 0, 0}, ModelPoint{0, 100, 0}};
  burst_.pieces[0] = {0, 0, 0, 0, -150, -350, 0, 0, 0, 0, 0};
  ASSERT_EQ(rig_.stage.drawPage, kFirstPage);
  burst_.DrawPieces();
  EXPECT_EQ(burst_.projected[0][0].y, 200);
  EXPECT_EQ(burst_.projected[0][1].y, 200);
  const testing::PageDifference drawn = DifferenceFromBackground(rig_.pc, kFirstPage);
  EXPECT_EQ(drawn.minY, 153);
  EXPECT_EQ(drawn.maxY, 199);
  // Row 200 of page 0 is row 0 of the page on display.
  EXPECT_EQ(DifferenceFromBackground(rig_.pc, kSecondPage).count, 0);
}

struct EdgeCase {
  const char* what;
  // The one piece on screen: two corners at the centre of the model, one 100
  // units along x or y, towards the middle of the screen.
  ModelPoint far;
  int16_t tx, ty, vx, vy;
};

class BurstEdgeTest : public EmblemBurstTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(BurstEdgeTest, CornersOnAnEdgeOfTheScreenAreOffScreen) {
  const EdgeCase& c = GetParam();
  // Unturned, at tz -350: screen x = 160 - tx, y = 100 - ty for the model's
  // centre; 100 units along x or y land 98 pixels nearer the left or the top.
  for (size_t i = 0; i < kPieceCount; ++i) {
    burst_.triangles[i] = {ModelPoint{0, 0, 0}, ModelPoint{0, 0, 0}, ModelPoint{0, 0, 0}};
    burst_.pieces[i] = {0, 0, 0, -170, 0, -350, 0, 0, 0, 0, 0};  // at x 330
  }
  burst_.pieces[1].ty = -110;  // y 210
  burst_.pieces[2].tx = 170;   // x -10
  burst_.triangles[0][2] = c.far;
  burst_.pieces[0] = {0, 0, 0, c.tx, c.ty, -350, c.vx, c.vy, 0, 0, 0};
  // Backwards (no new set-up): the piece moves one pixel a frame towards its
  // edge, from 317 to 320 or 197 to 200 (right, bottom), from 3 to 0 (left,
  // top), with its far corner inside.
  burst_.RunBurst(-100);
  EXPECT_EQ(burst_.frameCounter, 4) << "3 corners at 317, 318, 319; 1 at 320 (or 3, 2, 1; 0)";
  // Far corners are pulled to the edge; the left and top are left alone.
  EXPECT_EQ(burst_.projected[3][0].x, 320);
  EXPECT_EQ(burst_.projected[1][0].y, 200);
  EXPECT_EQ(burst_.projected[2][0].x, -10);
}

INSTANTIATE_TEST_SUITE_P(Edges, BurstEdgeTest,
                         ::testing::Values(EdgeCase{"right", {100, 0, 0}, -157, 0, 1, 0},
                                           EdgeCase{"bottom", {0, 100, 0}, 0, -97, 0, 1},
                                           EdgeCase{"left", {-100, 0, 0}, 157, 0, -1, 0},
                                           EdgeCase{"top", {0, -100, 0}, 0, 97, 0, -1}),
                         [](const auto& test) { return std::string(test.param.what); });

}  // namespace
}  // namespace kalvero::parts::emblem
