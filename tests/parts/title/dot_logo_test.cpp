/*
 * Checks the dot logo from a single ball up to the whole flight and scatter. BufferTest owns the
 * machine and turns a 320 x 200 segment into a set of coloured pixels, which the drawing tests
 * compare with pictures built from the tables here. DotLogoTest adds a logo with the services it
 * is built from, and ScatterTest prepares the screen, the timer and the scatter before a frame can
 * be run. The movement tests set positions, directions and speeds in the logo directly and then
 * step it, so they depend on its public state.
 */
#include "parts/title/dot_logo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "parts/title/logo_drawing.h"
#include "parts/title/logo_points.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "runtime/geometry/random.h"
#include "runtime/player/frame_timer.h"
#include "runtime/player/player_link.h"
#include "runtime/screen/video.h"
#include "tests/support/screen_inspect.h"

namespace kalvero::parts::title {
namespace {

// The segments are 0x1000 paragraphs apart, which is 65536 bytes, so clearing one in full does not
// touch the other.
constexpr uint16_t kBufferA = 0x3000;
constexpr uint16_t kBufferB = 0x4000;

// The balls as drawn in the effect's description, row after row.
// clang-format off
const std::vector<int> kNear = {
      0,   0,   0, 185, 186, 189,   0,   0,   0,
      0, 184, 178, 177, 178, 184, 190, 197,   0,
      0, 178, 172, 168, 172, 178, 187, 193,   0,
    185, 177, 168, 160, 168, 177, 185, 194, 202,
    186, 178, 172, 168, 172, 178, 186, 194, 203,
    190, 184, 178, 177, 178, 184, 190, 197, 205,
      0, 189, 187, 185, 186, 189, 195, 201,   0,
      0, 197, 194, 194, 194, 197, 202, 207,   0,
      0,   0,   0, 201, 203, 205,   0,   0,   0};
// As in the other tables, a zero is a pixel that is not drawn, and the side follows from the
// count: 49 values make a 7 x 7 ball.
const std::vector<int> kMiddle = {
      0,   0, 186, 187, 192,   0,   0,
      0, 180, 177, 180, 188, 195,   0,
    185, 177, 168, 177, 185, 194, 203,
    188, 180, 177, 180, 188, 195, 204,
    193, 187, 186, 187, 192, 200, 207,
      0, 195, 195, 195, 200, 205,   0,
      0,   0, 203, 204, 207,   0,   0};
const std::vector<int> kFar = {
      0, 184, 188, 195,   0,
    185, 176, 184, 194, 202,
    188, 184, 188, 195, 204,
    195, 194, 195, 201, 207,
      0, 202, 204, 207,   0};
const std::vector<int> kDot = {190, 190, 190, 190};
// clang-format on

class BufferTest : public ::testing::Test {
 protected:
  uint8_t At(uint16_t segment, int x, int y) {
    return pc_.memory().Read8({segment, static_cast<uint16_t>(y * 320 + x)});
  }
  // The non-zero pixels of `segment` as a sparse picture.
  std::set<std::array<int, 3>> Drawn(uint16_t segment) {
    // Entries are {x, y, colour}. A pixel written as 0 looks the same as one not touched, and
    // bytes from offset 64000 on are not seen here.
    std::set<std::array<int, 3>> drawn;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (uint8_t c = At(segment, x, y)) drawn.insert({x, y, c});
      }
    }
    return drawn;
  }
  // The expected picture of a table placed at (x, y), without any clipping; a test that draws over
  // the edge has to remove the rows outside itself. The side is the first size whose square
  // reaches the count, so 81 values give 9 and 4 values give 2.
  static std::set<std::array<int, 3>> Sprite(const std::vector<int>& pixels, int x, int y) {
    int size = 2;
    while (size * size < static_cast<int>(pixels.size())) ++size;
    std::set<std::array<int, 3>> drawn;
    for (int r = 0; r < size; ++r) {
      for (int c = 0; c < size; ++c) {
        if (int v = pixels[static_cast<size_t>(r * size + c)]) drawn.insert({x + c, y + r, v});
      }
    }
    return drawn;
  }
  // Clears the whole 64 KB and not just the 64000 picture bytes, so that a stray write behind the
  // picture can be found.
  void Clear(uint16_t segment) { pc_.memory().Fill({segment, 0}, 0, 65536); }

  Machine pc_;
  // Refers to the memory of pc_ and so has to be declared after it.
  SegmentView bufferB_{pc_.memory(), kBufferB};
};

struct BandCase {
  int16_t Z;
  const std::vector<int>* sprite;
};

class DepthBandTest : public BufferTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(DepthBandTest, DrawsTheSpriteOfItsBandAtTheTopLeftCorner) {
  Clear(kBufferB);
  DrawLogoPoint(bufferB_, {100, 40}, GetParam().Z);
  EXPECT_EQ(Drawn(kBufferB), Sprite(*GetParam().sprite, 100, 40)) << "Z " << GetParam().Z;
}

// The depths stand on both sides of each band edge: -95 to -134 is the 9 x 9 ball, -135 to -173
// the 7 x 7, -174 to -210 the 5 x 5. Nearer than -95 or farther than -210 gives the 2 x 2 dot,
// also for a positive Z.
INSTANTIATE_TEST_SUITE_P(Bands, DepthBandTest,
                         ::testing::Values(BandCase{-94, &kDot}, BandCase{-95, &kNear},
                                           BandCase{-134, &kNear}, BandCase{-135, &kMiddle},
                                           BandCase{-173, &kMiddle}, BandCase{-174, &kFar},
                                           BandCase{-210, &kFar}, BandCase{-211, &kDot},
                                           BandCase{-1250, &kDot}, BandCase{50, &kDot}));

TEST_F(BufferTest, SpritesAreCutAtRow200AndNotDrawnBelowIt) {
  Clear(kBufferB);
  DrawLogoPoint(bufferB_, {10, 196}, -100);  // rows 196..199 of the 9 x 9 ball
  std::set<std::array<int, 3>> expected;
  // Of rows 196 to 204 only the first four stay in the expected picture.
  for (auto p : Sprite(kNear, 10, 196)) {
    if (p[1] < 200) expected.insert(p);
  }
  EXPECT_EQ(Drawn(kBufferB), expected);
  // Nothing past the buffer's 64000 bytes.
  for (uint32_t off = 64000; off < 65536; ++off)
    ASSERT_EQ(pc_.memory().Read8({kBufferB, static_cast<uint16_t>(off)}), 0) << off;

  Clear(kBufferB);
  DrawLogoPoint(bufferB_, {10, 200}, -100);
  // Rows 3 to 6 of this 7 x 7 ball would fall on the screen, yet none is drawn: a point above the
  // top edge is dropped whole, not cut.
  DrawLogoPoint(bufferB_, {10, -3}, -150);  // y above 199 when unsigned
  EXPECT_TRUE(Drawn(kBufferB).empty());
}

TEST_F(BufferTest, TransparentPixelsKeepTheBackground) {
  pc_.memory().Fill({kBufferB, 0}, 7, 64000);
  // Z -200 selects the 5 x 5 ball, whose corners are zero; its second pixel is 184. Background 7
  // occurs in none of the tables, so a kept pixel cannot be mistaken for a drawn one.
  DrawLogoPoint(bufferB_, {0, 0}, -200);
  EXPECT_EQ(At(kBufferB, 0, 0), 7);
  EXPECT_EQ(At(kBufferB, 1, 0), 184);
  EXPECT_EQ(At(kBufferB, 4, 4), 7);
}

class MirrorTest : public BufferTest {
 protected:
  void SetUp() override {
    runtime::Video(pc_).SetMode13();
    // Every source row r above the floor holds r + 1; rows 150..199 are floor.
    for (int y = 0; y < 200; ++y) {
      // The value is one more than the row so that row 0 does not hold 0, which the mirror treats
      // as empty. 13 is the floor colour.
      const auto v = static_cast<uint8_t>(y < 150 ? y + 1 : 13);
      pc_.memory().Fill({kBufferB, static_cast<uint16_t>(y * 320)}, v, 320);
    }
  }
  uint8_t Screen(int x, int y) { return testing::Pixel(pc_, x, y); }
};

TEST_F(MirrorTest, FloorRowsShowTheSceneAboveSquashedToHalfHeight) {
  ComposeWithMirror(pc_, kBufferB);
  for (int y = 0; y < 150; ++y) ASSERT_EQ(Screen(37, y), At(kBufferB, 37, y)) << "row " << y;
  // Row 150 shows 149, 151 shows 147, and so on down to 199 showing 51.
  EXPECT_EQ(Screen(0, 150), 150);
  EXPECT_EQ(Screen(319, 151), 148);
  EXPECT_EQ(Screen(100, 199), 52);
  // Floor row y shows source row 449 - 2 * y, and the final + 1 is the value stored in that row.
  // For y = 160 that is row 129, holding 130.
  for (int y = 150; y < 200; ++y) ASSERT_EQ(Screen(5, y), 449 - 2 * y + 1) << "row " << y;
}

TEST_F(MirrorTest, AReflectedZeroShowsTheFloorAndOtherFloorPixelsKeepTheScreen) {
  // Screen row 180 reflects source row 89.
  pc_.memory().Write8({kBufferB, 89 * 320 + 40}, 0);
  // A logo pixel that is not floor colour: the screen keeps what it had.
  pc_.memory().Write8({kBufferB, 160 * 320 + 41}, 11);
  // 99 differs from the logo pixel 11 and from the reflection 130, so reading it back proves that
  // neither was written.
  pc_.memory().Write8({ports::kVgaSegment, 160 * 320 + 41}, 99);
  ComposeWithMirror(pc_, kBufferB);
  EXPECT_EQ(Screen(40, 180), 13);
  EXPECT_EQ(Screen(41, 160), 99);
  EXPECT_EQ(Screen(42, 160), 130);  // row 160 reflects row 129, which holds 130
}

// X and Y are unique to each record, so a sort that moved Z without them would change the
// multiset. Points of equal depth may end in any order: the test asks for ascending Z, not for a
// stable sort.
TEST(DepthSortTest, SortsAscendingByZMovingWholeRecords) {
  Machine pc;
  runtime::RandomGenerator random(pc);
  std::vector<RotatedPoint> points;
  for (int i = 0; i < 143; ++i) {
    // Many equal depths, as the flat logo has.
    points.push_back({static_cast<int16_t>(i), static_cast<int16_t>(1000 + i),
                      static_cast<int16_t>(-200 + static_cast<int>(random.Random(9)) * 7)});
  }
  std::vector<RotatedPoint> sorted = points;
  SortByDepth(sorted);
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                             [](const auto& a, const auto& b) { return a.Z < b.Z; }));
  auto key = [](const RotatedPoint& p) { return std::array<int, 3>{p.X, p.Y, p.Z}; };
  std::multiset<std::array<int, 3>> before, after;
  for (const auto& p : points) before.insert(key(p));
  for (const auto& p : sorted) after.insert(key(p));
  EXPECT_EQ(before, after);
}

class DotLogoTest : public BufferTest {
 protected:
  runtime::Geometry geometry_{pc_};
  runtime::RandomGenerator random_{pc_};
  runtime::PlayerLink link_{pc_};
  runtime::Video video_{pc_};
  runtime::FrameTimer timer_{pc_};
  // Built from the members above, so it has to stay the last one declared.
  DotLogo logo_{pc_, geometry_, random_, link_, video_, timer_};
};

TEST_F(DotLogoTest, TheLetters) {
  const auto& points = LogoPoints();
  std::set<std::pair<int, int>> places;
  for (const LogoPoint& p : points) {
    EXPECT_GE(p.x, -58);
    EXPECT_LE(p.x, 56);
    EXPECT_EQ(p.x % 2, 0);
    EXPECT_GE(p.y, -8);
    EXPECT_LE(p.y, 12);
    EXPECT_EQ(p.y % 4, 0);
    EXPECT_EQ(p.z, 0);
    // Two dots in one place would merge into one entry and leave the set below 143.
    places.insert({p.x, p.y});
  }
  EXPECT_EQ(places.size(), 143u) << "no two dots in one place";
}

// The first frame: every point at Z = -1250, so every one a 2 x 2 dot where
// the projection puts it.
TEST_F(DotLogoTest, FirstFrameIsDotsAtTheFarStart) {
  Clear(kBufferB);
  logo_.DrawPoints(kBufferB);
  std::set<std::array<int, 3>> expected;
  for (const LogoPoint& p : LogoPoints()) {
    int16_t X, Y, Z, sx, sy;
    geometry_.RotatePoint(p.x, p.y, p.z, {180, 0, 0, 0, 0, -1250}, X, Y, Z);
    ASSERT_EQ(Z, -1250);
    geometry_.ProjectPoint(X, Y, Z, sx, sy);
    // Dots may overlap after projection. They share one colour, so equal pixels merge in the set
    // and the drawing order does not matter.
    for (auto q : Sprite(kDot, sx, sy)) expected.insert(q);
  }
  EXPECT_EQ(Drawn(kBufferB), expected);
}

// Frames counted from the first: the fly-in ends when tz reaches -150, then
// four turns at 2, 3, 4 and 5 degrees a frame, the first from 180, then the
// turn to face at 2 a frame and the tumble at 10.
TEST_F(DotLogoTest, Choreography) {
  logo_.Reset();
  int frames = 0;
  // Counts the StepState calls up to the wanted state. The limit makes a state that is never
  // reached end with 1001 and fail the comparison, where the loop would otherwise not stop.
  auto runUntilState = [&](uint16_t state) {
    int n = 0;
    while (logo_.logoState != state) {
      logo_.StepState();
      ++n;
      if (n > 1000) break;
    }
    frames += n;
    return n;
  };
  // 1100 units at 20 a frame are 55 steps; the 56th call finds the end reached and changes the
  // state.
  EXPECT_EQ(runUntilState(1), (1250 - 150) / 20 + 1) << "55 frames in, then the state changes";
  EXPECT_EQ(logo_.logoPose.tz, -150);
  // The first turn covers only half a circle, 90 frames at 2 degrees; the next three are full
  // circles of 120, 90 and 72 frames.
  EXPECT_EQ(runUntilState(2), (360 - 180) / 2);
  EXPECT_EQ(runUntilState(3), 360 / 3);
  EXPECT_EQ(runUntilState(4), 360 / 4);
  EXPECT_EQ(runUntilState(5), 360 / 5);
  EXPECT_EQ(logo_.logoPose.yaw, 0);
  // Still in state 5: 90 steps of 2 degrees bring the yaw to 180 with the pitch at rest, and only
  // then does the pitch turn, by 10 a frame, wrapping to 0 at the 36th step.
  for (int n = 0; n < 90; ++n) logo_.StepState();
  EXPECT_EQ(logo_.logoPose.yaw, 180);
  EXPECT_EQ(logo_.logoPose.pitch, 0);
  for (int n = 0; n < 36; ++n) {
    logo_.StepState();
    ASSERT_EQ(logo_.logoPose.pitch, (n + 1) * 10 % 360);
  }
  EXPECT_EQ(logo_.logoState, 5);
  EXPECT_EQ(logo_.logoPose.yaw, 180);
}

class ScatterTest : public DotLogoTest {
 protected:
  void SetUp() override {
    video_.SetMode13();
    Clear(kBufferA);
    timer_.TimerInstall(true);
    // Comes last and draws the directions and speeds; tests that want their own values overwrite
    // them afterwards.
    logo_.ScatterStart();
  }
  void TearDown() override { timer_.TimerRemove(); }
  // Every point but `keep` is made to leave in the first frame.
  void OnlyPointMoves(size_t keep, ScreenPoint at, ScatterDirection d, int16_t speed) {
    for (size_t i = 0; i < 143; ++i) {
      logo_.logoScreen[i] = {5, 100};
      logo_.direction[i] = ScatterDirection::kLeft;
      logo_.speed[i] = 9;
    }
    logo_.logoScreen[keep] = at;
    logo_.direction[keep] = d;
    logo_.speed[keep] = speed;
  }
};

TEST_F(ScatterTest, DirectionsAndSpeedsComeFromTheGenerator) {
  std::set<int> directions, speeds;
  for (size_t i = 0; i < 143; ++i) {
    directions.insert(static_cast<int>(logo_.direction[i]));
    speeds.insert(logo_.speed[i]);
  }
  // Comparing whole sets demands that each value turns up at least once among the 143 points and
  // that nothing outside the range does.
  EXPECT_EQ(directions, (std::set<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(speeds, (std::set<int>{3, 4, 5, 6, 7, 8, 9}));
}

// 9 is not less than 9: the point leaves, and is drawn once more where it is.
TEST_F(ScatterTest, APointMovingLeftWithSpeed9At9LeavesAndIsDrawnThere) {
  OnlyPointMoves(0, {9, 60}, ScatterDirection::kLeft, 9);
  logo_.ScatterFrame(kBufferA, kBufferB);
  EXPECT_EQ(logo_.logoScreen[0].sx, 9);
  EXPECT_TRUE(logo_.hasLeft[0]);
  // Offset (3, 3) in the 7 x 7 table is 180 and offset (2, 2) is 168. Both are read from the
  // screen, so ScatterFrame has already shown the frame it drew.
  EXPECT_EQ(testing::Pixel(pc_, 9 + 3, 60 + 3), 180) << "the 7 x 7 ball at (9, 60)";
  EXPECT_EQ(testing::Pixel(pc_, 9 + 2, 60 + 2), 168);
}

// A diagonal point can move on one axis and leave because of the other, so the end position and
// the leaving are given separately.
struct MoveCase {
  ScatterDirection direction;
  ScreenPoint at;
  int16_t speed;
  ScreenPoint after;
  bool leaves;
};

class ScatterMoveTest : public ScatterTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ScatterMoveTest, MovesByItsDirectionOrLeaves) {
  const MoveCase c = GetParam();
  OnlyPointMoves(7, c.at, c.direction, c.speed);
  logo_.ScatterFrame(kBufferA, kBufferB);
  EXPECT_EQ(logo_.logoScreen[7].sx, c.after.sx);
  EXPECT_EQ(logo_.logoScreen[7].sy, c.after.sy);
  EXPECT_EQ(logo_.hasLeft[7], c.leaves);
  // pointsLeft counts the points that have gone, not those remaining: the 142 others, and this one
  // if it leaves too.
  EXPECT_EQ(logo_.pointsLeft, c.leaves ? 143 : 142);
}

// A step is made only if it passes a strict comparison. Going up-right at speed 9, x 302 is less
// than 312 - 9 = 303 and becomes 311, while x 303 is not: the point leaves with x unchanged,
// though y still goes from 40 to 31.
INSTANTIATE_TEST_SUITE_P(
    Table, ScatterMoveTest,
    ::testing::Values(MoveCase{ScatterDirection::kLeft, {10, 50}, 9, {1, 50}, false},
                      MoveCase{ScatterDirection::kUpLeft, {20, 8}, 8, {12, 8}, true},
                      MoveCase{ScatterDirection::kUpLeft, {20, 30}, 8, {12, 22}, false},
                      MoveCase{ScatterDirection::kUp, {100, 3}, 3, {100, 3}, true},
                      MoveCase{ScatterDirection::kUp, {100, 4}, 3, {100, 1}, false},
                      MoveCase{ScatterDirection::kUpRight, {302, 40}, 9, {311, 31}, false},
                      MoveCase{ScatterDirection::kUpRight, {303, 40}, 9, {303, 31}, true},
                      MoveCase{ScatterDirection::kRight, {305, 40}, 7, {305, 40}, true}));

// Each point leaves after a known number of frames; the scatter ends in the
// frame in which the last one leaves.
TEST_F(ScatterTest, EndsInTheFrameTheLastPointLeaves) {
  int expectedFrames = 0;
  for (size_t i = 0; i < 143; ++i) {
    // The same start goes to the logo and to the count below. Positions begin at 20 and 30, above
    // the top speed of 9, so no point leaves in its first frame.
    const int16_t sx = logo_.logoScreen[i].sx = static_cast<int16_t>(20 + i);
    const int16_t sy = logo_.logoScreen[i].sy = static_cast<int16_t>(30 + i % 50);
    const int s = logo_.speed[i];
    // Frames until the first axis test fails, counted from the description.
    int frames = 0;
    // Ends only through the break. The frame of the failed test counts as well: left from x 20 at
    // speed 9 goes to 11, then 2, and leaves in frame 3.
    for (int x = sx, y = sy;;) {
      ++frames;
      bool out = false;
      switch (logo_.direction[i]) {
        case ScatterDirection::kLeft:
          out = !(s < x);
          x -= out ? 0 : s;
          break;
        case ScatterDirection::kUpLeft:
          // Either axis is enough to leave, but each one still moves by its own test, as in the
          // table of single moves.
          out = !(s < x) || !(s < y);
          if (s < x) x -= s;
          if (s < y) y -= s;
          break;
        case ScatterDirection::kUp:
          out = !(s < y);
          y -= out ? 0 : s;
          break;
        case ScatterDirection::kUpRight:
          out = !(s < y) || !(x < 312 - s);
          if (s < y) y -= s;
          if (x < 312 - s) x += s;
          break;
        case ScatterDirection::kRight:
          out = !(x < 312 - s);
          x += out ? 0 : s;
          break;
      }
      if (out) break;
    }
    // The slowest point decides how long the scatter lasts.
    expectedFrames = std::max(expectedFrames, frames);
  }
  int frames = 0;
  while (!logo_.ScatterFrame(kBufferA, kBufferB)) ++frames;
  // The call that returns true ends the loop without being counted, hence the + 1.
  EXPECT_EQ(frames + 1, expectedFrames);
  EXPECT_EQ(logo_.pointsLeft, 143);
}

}  // namespace
}  // namespace kalvero::parts::title
