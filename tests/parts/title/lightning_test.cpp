/*
 * Lightning is run from a known seed and the whole 320 by 200 screen is compared with a second
 * bolt worked out independently. ReferenceBolt takes its generator by value and lists the
 * segments, then DrawReference draws them on a separate machine. The match holds only if both
 * sides draw random numbers in the same order and lines in the same order, so a generator copy
 * must be taken before Lightning advances the shared one. Two further tests search for seeds that
 * force an edge case: clamping at column 0 and a branch with count 0.
 */
#include "parts/title/lightning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "runtime/geometry/random.h"
#include "runtime/screen/video.h"
#include "tests/support/screen_inspect.h"

namespace kalvero::parts::title {
namespace {

constexpr uint8_t kGlow = 14, kCore = 15;

// One straight piece, endpoints in screen coordinates. Branch pieces may end off the screen, while
// main pieces are clamped to it.
struct Segment {
  int x1, y1, x2, y2;
  bool branch;
};

// The bolt as its description gives it, drawing nothing: the segments it is
// made of, with the same random numbers.
std::vector<Segment> ReferenceBolt(runtime::RandomGenerator random, int x, int y, int yEnd) {
  std::vector<Segment> segments;
  auto offScreen = [](int px, int py) { return px < 0 || px > 319 || py < 0 || py > 199; };
  for (;;) {
    // The x step runs from -5 to +4. The y step below is 0 to 14, so the bolt never climbs but may
    // run level.
    int nx = x + random.Random(10) - 5;
    int ny = y + random.Random(15);
    nx = std::clamp(nx, 0, 319);
    ny = std::min(ny, 199);
    segments.push_back({x, y, nx, ny, false});
    if (random.Random(5) == 0) {
      const int count = random.Random(15);
      const int side = random.Random(2);
      // A branch leaves from the start of the main segment just added, not from its end, so x and
      // y may move on only after the branch is finished.
      int bx = x, by = y;
      for (int n = 1;; ++n) {
        const int step = random.Random(10);
        const int bx2 = side == 0 ? bx + step : bx - step;
        const int by2 = by + random.Random(15) - 7;
        segments.push_back({bx, by, bx2, by2, true});
        // The segment that leaves the screen is kept and ends the branch. Testing n after the push
        // means counts 0 and 1 both give one segment.
        if (offScreen(bx2, by2) || n >= count) break;
        bx = bx2;
        by = by2;
      }
    }
    x = nx;
    y = ny;
    if (y >= yEnd) break;
  }
  return segments;
}

// The reference's segments as lines on a screen of their own.
std::vector<uint8_t> DrawReference(const std::vector<Segment>& segments) {
  Machine pc;
  runtime::Video video(pc);
  video.SetMode13();
  auto line = [&](int x1, int y1, int x2, int y2, uint8_t c) {
    video.DrawLine(static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                   static_cast<int16_t>(y2), c);
  };
  for (const Segment& s : segments) {
    // The core goes last so it covers its own glow. A later segment's glow can still cover an
    // earlier core, so segments must be drawn in list order.
    line(s.x1 + 1, s.y1, s.x2 + 1, s.y2, kGlow);
    line(s.x1 - 1, s.y1, s.x2 - 1, s.y2, kGlow);
    line(s.x1, s.y1, s.x2, s.y2, kCore);
  }
  std::vector<uint8_t> screen;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) screen.push_back(testing::Pixel(pc, x, y));
  return screen;
}

class LightningTest : public ::testing::Test {
 protected:
  void SetUp() override { video_.SetMode13(); }
  std::vector<uint8_t> Screen() {
    std::vector<uint8_t> screen;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) screen.push_back(testing::Pixel(pc_, x, y));
    return screen;
  }

  Machine pc_;
  runtime::Video video_{pc_};
  runtime::RandomGenerator random_{pc_};
};

TEST_F(LightningTest, TheTitleBoltFollowsItsDescriptionAndEndsAtOrBelowRow150) {
  for (uint32_t seed : {0u, 1u, 0x12345678u, 0xCAFEF00Du}) {
    // Every seed draws on the same screen, so the previous bolt's 64000 pixels have to go first.
    pc_.memory().Fill({runtime::Video::kVideoSegment, 0}, 0, 64000);
    random_.seed = seed;
    const runtime::RandomGenerator before = random_;
    Lightning(video_, random_, 160, 0, 150, kGlow, kCore);
    const std::vector<Segment> segments = ReferenceBolt(before, 160, 0, 150);
    ASSERT_EQ(Screen(), DrawReference(segments)) << "seed " << seed;

    // Branch pieces follow their main segment in the list, so the last main segment is found by
    // searching backwards.
    const auto last = std::find_if(segments.rbegin(), segments.rend(),
                                   [](const Segment& s) { return !s.branch; });
    EXPECT_GE(last->y2, 150) << "seed " << seed;
    // The last segment starts at row 149 at the lowest and drops at most 14 rows, which gives 163.
    EXPECT_LE(last->y2, 149 + 14) << "seed " << seed;
  }
}

// A first segment pushed left of column 0 is clamped to it: its glow line at
// -1 is rejected whole, so only the core and the glow at column 1 show.
TEST_F(LightningTest, ABoltClampedAtColumn0ShowsOnlyTheCoreAndOneGlowLine) {
  std::vector<Segment> segments;
  uint32_t seed = 1;
  for (;; ++seed) {
    runtime::RandomGenerator r(pc_);
    r.seed = seed;
    runtime::RandomGenerator first = r;
    // A first roll of 0 to 4 gives a step of -5 to -1; a roll of 2 aims at column -3 and is
    // clamped to 0.
    const bool left = first.Random(10) < 5;
    segments = ReferenceBolt(r, 0, 0, 1);
    // One segment that goes down at least a row, with no branch.
    if (left && segments.size() == 1 && segments[0].y2 > 0) break;
  }
  random_.seed = seed;
  Lightning(video_, random_, 0, 0, 1, kGlow, kCore);
  std::set<std::pair<int, int>> core, glow;
  for (int y = 0; y <= segments[0].y2; ++y) {
    core.insert({0, y});
    glow.insert({1, y});
  }
  EXPECT_EQ(testing::PixelsOfColour(pc_, kCore), core);
  EXPECT_EQ(testing::PixelsOfColour(pc_, kGlow), glow);
}

// A branch whose count is 0 still draws one segment.
TEST_F(LightningTest, ABranchWithCount0DrawsOneSegment) {
  uint32_t seed = 1;
  for (;; ++seed) {
    runtime::RandomGenerator r(pc_);
    r.seed = seed;
    r.Random(10);
    const int dy = r.Random(15);
    // The search repeats the bolt's own order of rolls: x, y, branch chance, count. A drop of at
    // least one row reaches row 101 at once, so one main segment and one branch piece are all
    // there is.
    if (dy < 1 || r.Random(5) != 0) continue;
    if (r.Random(15) == 0) break;
  }
  random_.seed = seed;
  const runtime::RandomGenerator before = random_;
  Lightning(video_, random_, 160, 100, 101, kGlow, kCore);
  const std::vector<Segment> segments = ReferenceBolt(before, 160, 100, 101);
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_TRUE(segments[1].branch);
  EXPECT_EQ(Screen(), DrawReference(segments));
  EXPECT_FALSE(testing::PixelsOfColour(pc_, kCore).empty());
}

}  // namespace
}  // namespace kalvero::parts::title
