#include "parts/landscape/landscape_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "parts/landscape/landscape_palette.h"
#include "platform/machine.h"
#include "tests/parts/landscape/landscape_fixture.h"
#include "tests/parts/landscape/landscape_reference.h"

namespace kalvero::parts::landscape {
namespace {

constexpr uint16_t kHeightMapSegment = 0x2000;
constexpr uint16_t kFrameBufferSegment = 0x3000;

// Sky colour of picture byte i: 64 bands of 800 bytes from 207 down, then 144.
uint8_t SkyAt(int i) {
  return static_cast<uint8_t>(i < 64 * 800 ? 207 - i / 800 : 144);
}

bool IsSky(uint8_t colour) {
  return colour >= 144 && colour <= 207;
}

class LandscapeRendererTest : public ::testing::Test {
 protected:
  void SetHeights(const std::vector<uint8_t>& heights) {
    pc_.memory().WriteBlock({kHeightMapSegment, 0}, heights.data(), heights.size());
  }
  void SetAllHeights(uint8_t h) { SetHeights(std::vector<uint8_t>(65536, h)); }
  // Rows 0..200, the spare row included.
  std::vector<uint8_t> Draw(int16_t x, int16_t y, int16_t heading, uint8_t altitude) {
    renderer_.DrawLandscape(x, y, heading, altitude);
    std::vector<uint8_t> picture(64320);
    pc_.memory().ReadBlock({kFrameBufferSegment, 0}, picture.data(), picture.size());
    return picture;
  }

  Machine pc_;
  LandscapeRenderer renderer_{SegmentView(pc_.memory(), kHeightMapSegment),
                              SegmentView(pc_.memory(), kFrameBufferSegment)};
};

TEST_F(LandscapeRendererTest, SkyIsBandsFromTheTopDownToTheHorizon) {
  // Flat water at 46 seen from above it lies below the horizon row 100.
  SetAllHeights(0);
  const auto picture = Draw(0, 0, 0, 100);
  for (int i = 0; i < 100 * 320; ++i) ASSERT_EQ(picture[i], SkyAt(i)) << "byte " << i;
  for (int i = 100 * 320; i < 64000; ++i) {
    ASSERT_TRUE(picture[i] == SkyAt(i) || picture[i] == 0) << "byte " << i;
  }
}

TEST_F(LandscapeRendererTest, DepthRowsPast32767DrawNoTerrain) {
  SetHeights(testing::TestHeights());
  struct Case {
    int16_t y;
    bool terrain;
  };
  for (const Case c : {Case{32712, true}, Case{32713, false}, Case{32767, false}}) {
    const auto picture = Draw(7, c.y, 40, 120);
    int terrain = 0;
    for (int i = 0; i < 64000; ++i) terrain += picture[i] != SkyAt(i);
    EXPECT_EQ(terrain > 0, c.terrain) << "y " << c.y;
  }
}

TEST_F(LandscapeRendererTest, WaterIsDrawnFlatAt46ShadedByItsDepth) {
  std::vector<uint8_t> deep(65536);
  for (size_t i = 0; i < deep.size(); ++i) deep[i] = static_cast<uint8_t>((i * 7 + i / 256) % 47);
  deep[9 * 256 + 3] = 46;  // the same eye height over both
  SetHeights(deep);
  const auto shaded = Draw(3, 9, 20, 100);
  SetAllHeights(46);
  const auto flat = Draw(3, 9, 20, 100);
  int water = 0;
  for (int i = 0; i < 64000; ++i) {
    // The same surface, coloured by the true depth.
    ASSERT_EQ(IsSky(shaded[i]), IsSky(flat[i])) << "byte " << i;
    if (IsSky(flat[i])) continue;
    ++water;
    ASSERT_EQ(flat[i], 23) << "byte " << i;
    ASSERT_LE(shaded[i], 23) << "byte " << i;
  }
  EXPECT_GT(water, 10000);
}

TEST_F(LandscapeRendererTest, ColumnsNoBarReachesKeepTheSky) {
  // Seen from 255 above a cell of height 255, the sea lies below the screen;
  // only a hill on the right half of depth row 40 comes into view.
  constexpr int16_t kX = 100, kY = 20, kDepth = 40;
  std::vector<uint8_t> heights(65536, 0);
  heights[kY * 256 + kX] = 255;
  for (int u = 0; u <= kDepth; ++u) heights[(kY + kDepth) * 256 + kX + u] = 255;
  SetHeights(heights);
  std::set<int> reached;
  const int w = 2 * kDepth + 1, b = 300 / w + 4;
  for (int u = 0; u <= kDepth; ++u) {
    const int sx = u * 360 / w + 160;
    if (sx + b > 319) continue;
    for (int c = sx; c <= sx + b; ++c) reached.insert(c);
  }
  ASSERT_EQ(reached.count(319), 0u);  // the bar that would cross the edge is skipped

  const auto picture = Draw(kX, kY, 0, 255);
  for (int x = 0; x < 320; ++x) {
    bool terrain = false;
    for (int y = 0; y < 200; ++y) {
      const int i = y * 320 + x;
      if (picture[i] != SkyAt(i)) terrain = true;
    }
    EXPECT_EQ(terrain, reached.count(x) == 1) << "column " << x;
  }
}

TEST_F(LandscapeRendererTest, ABarReachesDownToTheTopOfTheNearerTerrain) {
  // Seen from 255 above a cell of height 255 the sea lies below the screen;
  // a ridge of 255 at depth 40 shows at row 194, one of 240 at depth 50 at
  // row 180 (7650 / 81 + 100 and 8100 / 101 + 100).
  constexpr int16_t kX = 100, kY = 20;
  std::vector<uint8_t> heights(65536, 0);
  heights[kY * 256 + kX] = 255;
  for (int u = 0; u <= 40; ++u) heights[(kY + 40) * 256 + kX + u] = 255;
  for (int u = 0; u <= 50; ++u) heights[(kY + 50) * 256 + kX + u] = 240;
  SetHeights(heights);
  const auto picture = Draw(kX, kY, 0, 255);
  constexpr int kColumn = 163;  // under the middle bar of both ridges
  auto at = [&](int y) { return picture[static_cast<size_t>(y * 320 + kColumn)]; };
  for (int y = 0; y < 180; ++y) ASSERT_TRUE(IsSky(at(y))) << "row " << y;
  // The far ridge recolours the top row of the near one; the near one goes
  // down to the spare row 200.
  for (int y = 180; y <= 194; ++y) ASSERT_EQ(at(y), 120) << "row " << y;
  for (int y = 195; y <= 200; ++y) ASSERT_EQ(at(y), 127) << "row " << y;
  EXPECT_EQ(renderer_.ColumnTop()[kColumn], 180);
}

TEST_F(LandscapeRendererTest, MatchesTheReferenceRenderer) {
  std::vector<uint8_t> heights = testing::TestHeights();
  heights[65535] = 0;
  SetHeights(heights);
  struct View {
    int16_t x, y, heading;
    uint8_t altitude;
  };
  constexpr View kLake{14, 188, 45, 60};  // low over the deepest water
  ASSERT_LT(heights[kLake.y * 256 + kLake.x], 47);
  const View views[] = {{0, 0, 0, 255}, {120, -40, -95, 100}, kLake, {-300, 255, -200, 180}};
  for (const View& v : views) {
    auto picture = Draw(v.x, v.y, v.heading, v.altitude);
    picture.resize(64000);
    EXPECT_EQ(picture, testing::ReferenceLandscape(heights, v.x, v.y, v.heading, v.altitude))
        << "view " << v.x << ", " << v.y << " heading " << v.heading;
  }
  const auto lake = Draw(kLake.x, kLake.y, kLake.heading, kLake.altitude);
  EXPECT_GT(std::count_if(lake.begin(), lake.begin() + 64000, [](uint8_t c) { return c <= 23; }),
            10000)
      << "the lake view shows water";
}

TEST_F(LandscapeRendererTest, ACellOfHeight47IsAHillDrawnAt47) {
  // Eye at 60 over water; one cell at depth 5 straight ahead.  Its bar
  // (columns 160..191) tops at row 135 when drawn at 47 (390 / 11 + 100),
  // at 138 when drawn at 46 (420 / 11 + 100); the water of depth 6 then
  // recolours the top row (420 / 13 + 100 = 132 down to it).
  constexpr int16_t kX = 30, kY = 40;
  constexpr int kColumn = 170;
  std::vector<uint8_t> heights(65536, 0);
  struct Case {
    uint8_t height;
    int firstRow;  // of the cell's colour 23 in column 170
  };
  for (const Case c : {Case{47, 136}, Case{46, 139}}) {
    heights[(kY + 5) * 256 + kX] = c.height;
    SetHeights(heights);
    const auto picture = Draw(kX, kY, 0, 60);
    auto at = [&](int y) { return picture[static_cast<size_t>(y * 320 + kColumn)]; };
    for (int y = 0; y < c.firstRow; ++y)
      ASSERT_NE(at(y), 23) << "height " << int{c.height} << " row " << y;
    for (int y = c.firstRow; y <= 146; ++y)
      ASSERT_EQ(at(y), 23) << "height " << int{c.height} << " row " << y;
  }
}

TEST_F(LandscapeRendererTest, SamePlaceAndHeadingGiveTheSamePicture) {
  SetHeights(testing::TestHeights());
  struct View {
    int16_t x, y, heading;
  };
  const View views[] = {{0, 0, 0}, {120, -40, -95}, {-300, 255, 300}};
  for (const View& v : views) {
    const auto first = Draw(v.x, v.y, v.heading, 100);
    const auto other = Draw(static_cast<int16_t>(v.x + 17), v.y, 200, 180);
    ASSERT_NE(first, other);
    EXPECT_EQ(Draw(v.x, v.y, v.heading, 100), first) << v.x << ", " << v.y;
    EXPECT_EQ(Draw(v.x, v.y, static_cast<int16_t>(v.heading - 360), 100), first)
        << "heading " << v.heading << " - 360";
    EXPECT_NE(Draw(v.x, v.y, v.heading, 150), first) << "another altitude";
  }
}

struct CellCase {
  int16_t heading;
  int16_t d, u;
  uint8_t column, row;  // from the camera at column 10, row 20
};

TEST(LandscapeSampleTest, TheFanFollowsTheHeading) {
  // Offsets are the high bytes of 16-bit sums: one to the left is 255 columns
  // to the right, which continues in the next row.
  const CellCase cases[] = {
      {0, 3, 0, 10, 23},  {0, 3, 2, 12, 23},   {0, 3, -1, 9, 24},  {90, 3, 0, 13, 20},
      {90, 3, 2, 13, 18}, {180, 3, 0, 10, 17}, {270, 4, 1, 6, 22}, {-90, 4, 1, 6, 22},
  };
  for (const CellCase& c : cases) {
    const auto a = static_cast<int16_t>(std::lround(256 * std::cos(c.heading * M_PI / 180)));
    const auto b = static_cast<int16_t>(std::lround(256 * std::sin(c.heading * M_PI / 180)));
    const uint16_t cell = LandscapeRenderer::SampleCell(10, 20, c.d, c.u, a, b);
    EXPECT_EQ(cell, c.row * 256 + c.column)
        << "heading " << c.heading << " d " << c.d << " u " << c.u;
  }
}

}  // namespace
}  // namespace kalvero::parts::landscape
