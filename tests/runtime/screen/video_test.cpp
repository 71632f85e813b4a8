/*
 * Checks the drawing, timing, mode and palette calls of a Video by what they leave in a simulated
 * Machine: pixels, DAC entries, the video mode and the clock. The shared fixture enters mode 13h
 * before a test body runs, and the mode tests build their own Machine because they need the mode
 * from before that. Lines are compared in two ways, with hand-made pixel tables and with a second
 * implementation of the steep rule that is swept over many slopes.
 */
#include "runtime/screen/video.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "platform/vga.h"
#include "runtime/screen/entry_swap.h"
#include "runtime/screen/palette_table.h"
#include "tests/support/screen_inspect.h"

namespace kalvero::runtime {
namespace {

using Points = std::vector<std::pair<int, int>>;

class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override { video_.SetMode13(); }

  // Has to stand before video_: members are built in this order, and video_ is constructed from
  // pc_.
  Machine pc_;
  Video video_{pc_};
};

struct LineCase {
  const char* name;
  int16_t x1, y1, x2, y2;
  Points expected;  // in drawing order; checked as a set on the screen
};

class DrawLineTest : public VideoTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(DrawLineTest, DrawsExactlyThesePixels) {
  const LineCase& c = GetParam();
  video_.DrawLine(c.x1, c.y1, c.x2, c.y2, 7);
  // The set drops order and repeats, so a pixel that is written twice, or in another order, still
  // passes. An empty list means that no pixel of colour 7 may appear, as when an end lies outside
  // 320 x 200.
  std::set<std::pair<int, int>> expected(c.expected.begin(), c.expected.end());
  EXPECT_EQ(testing::PixelsOfColour(pc_, 7), expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, DrawLineTest,
    ::testing::Values(
        LineCase{"OnePoint", 5, 5, 5, 5, {{5, 5}}},
        LineCase{"EndPastTheRightEdge", 0, 0, 320, 0, {}},
        LineCase{"EndBelowTheBottom", 10, 10, 20, 200, {}},
        LineCase{"NegativeCoordinate", -1, 0, 10, 5, {}},
        LineCase{"Vertical", 4, 9, 4, 6, {{4, 6}, {4, 7}, {4, 8}, {4, 9}}},
        LineCase{"Horizontal", 9, 3, 6, 3, {{6, 3}, {7, 3}, {8, 3}, {9, 3}}},
        LineCase{"SteepRight",
                 10, 10, 13, 20,
                 {{10, 10}, {10, 11}, {10, 12}, {11, 13}, {11, 14}, {11, 15},
                  {12, 16}, {12, 17}, {12, 18}, {12, 19}, {13, 20}}},
        LineCase{"SteepRightGivenBottomFirst",
                 13, 20, 10, 10,
                 {{10, 10}, {10, 11}, {10, 12}, {11, 13}, {11, 14}, {11, 15},
                  {12, 16}, {12, 17}, {12, 18}, {12, 19}, {13, 20}}},
        LineCase{"SteepLeft", 3, 0, 0, 6, {{3, 0}, {3, 1}, {2, 2}, {2, 3}, {1, 4}, {1, 5}, {0, 6}}},
        LineCase{"FlatRight", 0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}},
        LineCase{"FlatLeft", 6, 0, 0, 2, {{6, 0}, {5, 0}, {4, 0}, {3, 1}, {2, 1}, {1, 1}, {0, 2}}},
        // The x step comes one row late, so a diagonal stops a column short.
        LineCase{"Diagonal", 0, 0, 3, 3, {{0, 0}, {0, 1}, {1, 2}, {2, 3}}},
        // Odd heights: the error term starts at the floor of -dy / 2 (-3 for 5,
        // -4 for 7, -1 for 1); starting one higher, as a truncating division
        // would, moves the column steps a row earlier.
        LineCase{"SteepOddHeightRight", 0, 0, 2, 5,
                 {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}, {2, 5}}},
        LineCase{"SteepOddHeightLeftGivenBottomFirst", 17, 7, 20, 0,
                 {{20, 0}, {20, 1}, {20, 2}, {19, 3}, {19, 4}, {18, 5}, {18, 6}, {17, 7}}},
        LineCase{"DiagonalOfHeightOneStaysInItsColumn", 5, 5, 6, 6, {{5, 5}, {5, 6}}}),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

// The mostly vertical rule as the line algorithm states it, in plain ints.
std::set<std::pair<int, int>> SteepLineReference(int x1, int y1, int x2, int y2) {
  // Puts the upper end first, so y only counts up and dy is not negative. The two ends must lie on
  // different rows: with dy 0 the inner loop would take nothing off e and never end.
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int dy = y2 - y1, dx = x2 - x1, adx = std::abs(dx), sx = dx > 0 ? 1 : -1;
  // floor rounds down where integer division would round towards zero. For (0, 0) to (2, 5) e runs
  // -3, -1, 1; the 1 moves x to 1 after row 2, and the next step comes after row 4, giving columns
  // 0, 0, 0, 1, 1, 2.
  auto e = static_cast<int>(std::floor(-dy / 2.0));
  std::set<std::pair<int, int>> pixels;
  int x = x1, y = y1;
  for (int n = 0; n <= dy; ++n) {
    // The pixel is stored before e is tested, so a column step first shows on the row below. That
    // is why the diagonal from (0, 0) to (3, 3) ends at (2, 3).
    pixels.insert({x, y});
    while (e >= 0) {
      x += sx;
      e -= dy;
    }
    ++y;
    e += adx;
  }
  return pixels;
}

// Every steep line of odd height up to 15 rows, both directions and both
// orders of the ends, as the lightning draws them.
TEST_F(VideoTest, SteepLinesOfOddHeightFollowTheRule) {
  for (int dy = 1; dy <= 15; dy += 2) {
    // Keeping dx within dy holds the lines to the mostly vertical case, the one SteepLineReference
    // models.
    for (int dx = -dy; dx <= dy; ++dx) {
      if (dx == 0) continue;
      for (bool bottomFirst : {false, true}) {
        // The whole sweep draws in colour 7, so the 320 * 200 bytes are cleared first; otherwise
        // the pixels of the previous line would be counted again.
        pc_.memory().Fill({Video::kVideoSegment, 0}, 0, 64000);
        const auto x1 = static_cast<int16_t>(160), y1 = static_cast<int16_t>(100);
        const auto x2 = static_cast<int16_t>(160 + dx), y2 = static_cast<int16_t>(100 + dy);
        if (bottomFirst) {
          video_.DrawLine(x2, y2, x1, y1, 7);
        } else {
          video_.DrawLine(x1, y1, x2, y2, 7);
        }
        // The reference gets the upper end first both times: swapping the ends must not change
        // which pixels DrawLine sets.
        ASSERT_EQ(testing::PixelsOfColour(pc_, 7), SteepLineReference(x1, y1, x2, y2))
            << "dx " << dx << ", dy " << dy << (bottomFirst ? ", bottom first" : "");
      }
    }
  }
}

TEST_F(VideoTest, FullScreenLineDrawsOnePixelPerColumn) {
  video_.DrawLine(0, 199, 319, 0, 9);
  auto pixels = testing::PixelsOfColour(pc_, 9);
  EXPECT_EQ(pixels.size(), 320u);
  EXPECT_TRUE(pixels.count({319, 0})) << "drawn from the upper end";
  std::set<int> columns;
  for (auto [x, y] : pixels) columns.insert(x);
  // Both counts are needed: 320 pixels could still share columns, and 320 columns could still hold
  // more than one pixel each.
  EXPECT_EQ(columns.size(), 320u) << "one pixel per column";
}

struct HLineCase {
  int16_t x1, x2;
  int first, last;
};

class DrawHLineTest : public VideoTest, public ::testing::WithParamInterface<HLineCase> {};

TEST_P(DrawHLineTest, FillsFromTheSmallerToTheLargerEnd) {
  const HLineCase c = GetParam();
  video_.DrawHLine(c.x1, c.x2, 3, 5);
  std::set<std::pair<int, int>> expected;
  for (int x = c.first; x <= c.last; ++x) expected.insert({x, 3});
  EXPECT_EQ(testing::PixelsOfColour(pc_, 5), expected);
}

// Odd and even ends, to cover the single stores around the word stores.
INSTANTIATE_TEST_SUITE_P(Table, DrawHLineTest,
                         ::testing::Values(HLineCase{7, 3, 3, 7}, HLineCase{3, 7, 3, 7},
                                           HLineCase{4, 4, 4, 4}, HLineCase{1, 2, 1, 2},
                                           HLineCase{2, 3, 2, 3}, HLineCase{0, 319, 0, 319},
                                           HLineCase{318, 1, 1, 318}));

TEST_F(VideoTest, DrawVLineEitherOrder) {
  video_.DrawVLine(319, 199, 197, 4);
  video_.DrawVLine(0, 0, 1, 4);
  std::set<std::pair<int, int>> expected{{319, 197}, {319, 198}, {319, 199}, {0, 0}, {0, 1}};
  EXPECT_EQ(testing::PixelsOfColour(pc_, 4), expected);
}

TEST_F(VideoTest, PutPixelStoresAtRowTimes320PlusColumn) {
  video_.PutPixel(17, 123, 200);
  EXPECT_EQ(testing::Pixel(pc_, 17, 123), 200);
  // The byte was checked in memory above; time now has to reach another frame start before the
  // frame is read, at index 123 * 320 + 17 = 39377.
  pc_.IdleUntil(Vga::FrameStart(pc_.frameCount() + 1));
  EXPECT_EQ(pc_.lastFrame().pixels[123 * 320 + 17], 200);
}

TEST_F(VideoTest, WaitRetraceReturnsAtTheStartOfTheNextRetrace) {
  // Starts one millisecond into frame 2, before that frame's retrace. The 2 microsecond limit
  // below then shows that the wait ends at the start of the retrace and not somewhere within it.
  pc_.IdleUntil(Vga::FrameStart(2) + kMillisecond);
  video_.WaitRetrace();
  EXPECT_GE(pc_.Now(), Vga::RetraceStart(2));
  EXPECT_LE(pc_.Now(), Vga::RetraceStart(2) + 2 * kMicrosecond);
  // Called again during that retrace: the next one, not this one.
  video_.WaitRetrace();
  EXPECT_GE(pc_.Now(), Vga::RetraceStart(3));
  EXPECT_LE(pc_.Now(), Vga::RetraceStart(3) + 2 * kMicrosecond);
}

TEST(VideoModeTest, RestoreModeGoesBackToTheModeFoundBySetMode13) {
  Machine pc;
  Video video(pc);
  video.SetMode13();
  EXPECT_EQ(video.SavedMode(), 0x03);
  EXPECT_EQ(pc.vga().mode(), 0x13);
  video.RestoreMode();
  EXPECT_EQ(pc.vga().mode(), 0x03);
}

// SetMode13 stores the mode it finds. The second call finds 0x13, so the text mode is forgotten
// and RestoreMode can no longer bring back 0x03.
TEST(VideoModeTest, SecondSetMode13KeepsMode13AsTheSavedMode) {
  Machine pc;
  Video video(pc);
  video.SetMode13();
  video.SetMode13();
  EXPECT_EQ(video.SavedMode(), 0x13);
  video.RestoreMode();
  EXPECT_EQ(pc.vga().mode(), 0x13);
}

TEST_F(VideoTest, DacEntriesRoundTripThroughThePorts) {
  video_.SetDacEntry(47, 1, 2, 63);
  EXPECT_EQ(testing::DacEntry(pc_, 47), (testing::Rgb{1, 2, 63}));
  uint8_t r = 0, g = 0, b = 0;
  video_.GetDacEntry(47, r, g, b);
  EXPECT_EQ((testing::Rgb{r, g, b}), (testing::Rgb{1, 2, 63}));
}

TEST_F(VideoTest, SwapDacEntriesExchangesAndUndoes) {
  EntrySwap swap(pc_);
  video_.SetDacEntry(0, 10, 20, 30);
  video_.SetDacEntry(47, 40, 50, 60);
  swap.SwapDacEntries(0, 47);
  EXPECT_EQ(testing::DacEntry(pc_, 0), (testing::Rgb{40, 50, 60}));
  EXPECT_EQ(testing::DacEntry(pc_, 47), (testing::Rgb{10, 20, 30}));
  swap.SwapDacEntries(0, 47);
  EXPECT_EQ(testing::DacEntry(pc_, 0), (testing::Rgb{10, 20, 30}));
  EXPECT_EQ(testing::DacEntry(pc_, 47), (testing::Rgb{40, 50, 60}));
  // An entry swapped with itself is the edge case: its colour must come through unchanged.
  swap.SwapDacEntries(47, 47);
  EXPECT_EQ(testing::DacEntry(pc_, 47), (testing::Rgb{40, 50, 60}));
}

TEST_F(VideoTest, LoadPaletteTablePutsTheStandardTableInTheDac) {
  PaletteTableModule palette(pc_);
  palette.LoadPaletteTable();
  EXPECT_EQ(pc_.vga().dac(), kStandardPaletteTable);
  // A few entries of the table as published, to catch a shifted row.
  struct Entry {
    int index;
    testing::Rgb rgb;
  };
  for (Entry e : {Entry{1, {0, 0, 42}}, Entry{6, {42, 21, 0}}, Entry{96, {0, 63, 0}},
                  Entry{137, {46, 47, 63}}, Entry{224, {0, 0, 0}}, Entry{231, {32, 12, 4}},
                  Entry{255, {63, 63, 63}}}) {
    EXPECT_EQ(testing::DacEntry(pc_, e.index), e.rgb) << e.index;
  }
}

TEST_F(VideoTest, PaletteTableCanBeChangedBeforeLoading) {
  PaletteTableModule palette(pc_);
  // Three bytes per entry, red first, so byte 600 is the red of entry 200. LoadPaletteTable sends
  // what the module's table holds at the time of the call.
  palette.PaletteTable[3 * 200] = 5;
  palette.LoadPaletteTable();
  EXPECT_EQ(testing::DacEntry(pc_, 200).red, 5);
}

}  // namespace
}  // namespace kalvero::runtime
