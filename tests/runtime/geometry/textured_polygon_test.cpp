/*
 * These tests draw polygons with TexturedPolygonFill into the emulated memory of a Machine, read
 * the bytes back and compare them. Simple shapes are checked against a formula for each pixel,
 * single rows against values written out by hand, and slanted or many-cornered shapes against
 * ReferenceTextureFill, which starts from a copy of the same surface. The fixture sets up a
 * surface, a guard area behind it and a texture whose values tell positions apart. A test that
 * draws several cases on one surface refills it in between, since leftovers would spoil the next
 * comparison.
 */
#include "runtime/geometry/textured_polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "tests/runtime/geometry/textured_polygon_reference.h"

namespace kalvero::runtime {
namespace {

using Vertices = std::vector<PolygonVertex>;
constexpr int kWidth = 320;
// A drawn pixel can have this value too, and then it can't be told from an untouched one.
constexpr uint8_t kBackground = 200;
constexpr uint8_t kSentinel = 0x5A;

// Texel values that tell texture positions apart.
uint8_t TexelX(int x, int) {
  // The value wraps at 256, so columns 0 and 256 look the same; the tests that use it stay below
  // that.
  return static_cast<uint8_t>(x);
}
uint8_t TexelY(int, int y) {
  return static_cast<uint8_t>(y);
}
uint8_t TexelXY(int x, int y) {
  // One column changes the value by 3 and one row by 7, so a texel that is off by one in either
  // direction shows up.
  return static_cast<uint8_t>(x * 3 + y * 7);
}

class TexturedPolygonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Whole 64 KiB segments, so writes past the 64000-byte surface would show.
    destination = Allocate();
    texture = Allocate();
    pc.memory().Fill({destination, 0}, kBackground, 64000);
    pc.memory().Fill({destination, 64000}, kSentinel, 1536);
    UseTexture(TexelXY);
  }
  uint16_t Allocate() {
    // DOS counts memory in paragraphs of 16 bytes, so 4096 of them make 65536 bytes.
    auto block = pc.dos().Allocate(4096);
    EXPECT_TRUE(block.ok());
    return block.value;
  }
  void UseTexture(uint8_t (*texel)(int, int)) {
    // The counter is wider than the offset: a 16-bit one would wrap to 0 and never reach 65536.
    for (uint32_t off = 0; off < 65536; ++off) {
      pc.memory().Write8({texture, static_cast<uint16_t>(off)},
                         texel(static_cast<int>(off % kWidth), static_cast<int>(off / kWidth)));
    }
  }
  std::vector<uint8_t> Bytes(uint16_t segment) {
    // The guard bytes behind the surface are included, so a comparison of two whole results covers
    // them as well.
    std::vector<uint8_t> bytes(65536);
    pc.memory().ReadBlock({segment, 0}, bytes.data(), bytes.size());
    return bytes;
  }
  uint8_t At(int x, int y) {
    return pc.memory().Read8({destination, static_cast<uint16_t>(y * kWidth + x)});
  }
  std::vector<uint8_t> Row(int y, int x0, int x1) {
    std::vector<uint8_t> out;
    for (int x = x0; x < x1; ++x) out.push_back(At(x, y));
    return out;
  }
  void Draw(const Vertices& screen, const Vertices& tex) {
    // The corner count is passed as a byte, so a list of 256 corners would arrive as 0; 255 is the
    // most this helper can pass on.
    fill.DrawTexturedPolygon(destination, static_cast<uint8_t>(screen.size()), screen, tex, texture,
                             320);
  }
  void Add(const Vertices& screen, const Vertices& tex) {
    fill.AddTexturedPolygon(destination, static_cast<uint8_t>(screen.size()), screen, tex, texture,
                            320);
  }
  bool SentinelIntact() {
    // The loop ends when the 16-bit offset wraps from 65535 to 0, after all 1536 guard bytes.
    for (uint16_t off = 64000; off != 0; ++off) {
      if (pc.memory().Read8({destination, off}) != kSentinel) return false;
    }
    return true;
  }
  // Checks every pixel of the surface against `want` (nullopt: untouched).
  void ExpectSurface(const std::function<std::optional<uint8_t>(int, int)>& want) {
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const uint8_t expected = want(x, y).value_or(kBackground);
        // A failed ASSERT leaves only this helper, so the calling test goes on with its next
        // statement.
        ASSERT_EQ(At(x, y), expected) << "at " << x << "," << y;
      }
    }
    EXPECT_TRUE(SentinelIntact());
  }

  // The machine is declared ahead of the fill because members are built in this order and the fill
  // is given the machine.
  Machine pc;
  TexturedPolygonFill fill{pc};
  uint16_t destination = 0;
  uint16_t texture = 0;
};

// Corners 1..4 from the top left, down the left side first.
Vertices Rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  // Fills leave out the column x1 but draw the row y1, so a rectangle from 10 to 50 covers 40
  // columns and 41 rows.
  return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

TEST_F(TexturedPolygonTest, SameCornersCopyTheTexture) {
  Draw(Rect(10, 10, 50, 50), Rect(10, 10, 50, 50));
  ExpectSurface([](int x, int y) -> std::optional<uint8_t> {
    if (x >= 10 && x < 50 && y >= 10 && y <= 50) return TexelXY(x, y);
    return std::nullopt;
  });
}

TEST_F(TexturedPolygonTest, FullScreenQuadIsClippedToTheSurface) {
  // Rows above 1 and from 200 on are stepped through but not drawn; columns
  // outside 0..319 are cut, and the texture keeps its place in each row.
  Draw(Rect(-50, -10, 400, 210), Rect(-50, -10, 400, 210));
  // In row 1 the left end is at texture offset 320 - 50 = 270. The 50 pixels cut off at the left
  // bring it to 320, which is column 0 of row 1, so each visible pixel shows the texel of its own
  // position.
  ExpectSurface([](int x, int y) -> std::optional<uint8_t> {
    if (y == 0) return std::nullopt;
    return TexelXY(x, y);
  });
}

TEST_F(TexturedPolygonTest, RowStepsInSixteenSixteen) {
  struct Case {
    std::string name;
    uint8_t (*texel)(int, int);
    PolygonVertex left, right;  // texture points at the two ends of every row
    int16_t width;
    std::vector<uint8_t> row;
  };
  // For one and a half rows up, the whole step is one row and the fraction 32768. From a start of
  // 32767 the first sum is 65535, still no carry, so 30 goes to 29; the second passes 65535 and
  // takes an extra row, giving 27.
  const std::vector<Case> cases = {
      {"half a texel a pixel", TexelX, {0, 0}, {4, 0}, 8, {0, 0, 1, 1, 2, 2, 3, 3}},
      {"two texels a pixel", TexelX, {0, 0}, {16, 0}, 8, {0, 2, 4, 6, 8, 10, 12, 14}},
      // Positions start half a texel on, so they round to the nearest texel.
      {"three quarters of a texel a pixel", TexelX, {0, 0}, {6, 0}, 8, {0, 1, 1, 2, 3, 4, 4, 5}},
      {"backwards", TexelX, {10, 0}, {3, 0}, 7, {10, 9, 8, 7, 6, 5, 4}},
      {"two rows up a pixel",
       TexelY,
       {5, 30},
       {5, 10},
       10,
       {30, 28, 26, 24, 22, 20, 18, 16, 14, 12}},
      {"one and a half rows up",
       TexelY,
       {5, 30},
       {5, 15},
       10,
       {30, 29, 27, 26, 24, 23, 21, 20, 18, 17}},
      {"two and a half rows down", TexelY, {5, 0}, {5, 10}, 4, {0, 2, 5, 7}},
      {"zero-length run repeats one texel",
       TexelXY,
       {7, 9},
       {7, 9},
       5,
       {TexelXY(7, 9), TexelXY(7, 9), TexelXY(7, 9), TexelXY(7, 9), TexelXY(7, 9)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseTexture(c.texel);
    // Without the refill, the ten-pixel case would leave its colours where the four-pixel case
    // expects background at x = 104.
    pc.memory().Fill({destination, 0}, kBackground, 64000);
    // Two rows whose ends carry the same texture points.
    const int16_t x1 = static_cast<int16_t>(100 + c.width);
    // A polygon on a single row is not drawn, so the smallest usable one is one row high; its
    // bottom row counts too, which gives rows 20 and 21.
    Draw({{100, 20}, {100, 21}, {x1, 21}, {x1, 20}}, {c.left, c.left, c.right, c.right});
    EXPECT_EQ(Row(20, 100, x1), c.row);
    EXPECT_EQ(Row(21, 100, x1), c.row);
    EXPECT_EQ(At(99, 20), kBackground);
    EXPECT_EQ(At(x1, 20), kBackground);
  }
}

TEST_F(TexturedPolygonTest, EdgesInterpolateTheTextureDownTheSides) {
  // Both sides run down their texture columns at half a row per row, with
  // the carry taken one row late: row y shows texture row (y - 10) div 2.
  UseTexture(TexelY);
  Draw(Rect(0, 10, 40, 30), {{0, 0}, {0, 10}, {40, 10}, {40, 0}});
  // Rows 10 and 11 show texture row 0, row 12 shows row 1, and the last row, 30, arrives at row
  // 10, the texture row of the bottom corners.
  for (int y = 10; y <= 30; ++y) {
    const uint8_t first = At(0, y);
    EXPECT_EQ(first, (y - 10) / 2) << y;
    EXPECT_EQ(Row(y, 0, 40), std::vector<uint8_t>(40, first)) << y;
  }
}

TEST_F(TexturedPolygonTest, WhatIsNotDrawn) {
  struct Case {
    std::string name;
    Vertices screen;
  };
  // The rectangles just miss the surface: the one above ends on row 0, which is never drawn, and
  // the one at the left ends at x = 0, a column that is left out. In the reversed rectangle the
  // ascending side starts at x = 50 and the other at x = 10, so the width is -40.
  const std::vector<Case> cases = {
      {"fewer than three corners", {{10, 10}, {10, 50}}},
      {"all corners on one row", {{10, 10}, {30, 10}, {60, 10}}},
      // From the top corner the ascending numbers must run down the left side.
      {"corners the other way round", {{10, 10}, {50, 10}, {50, 50}, {10, 50}}},
      {"wholly above the surface", Rect(10, -60, 50, 0)},
      {"wholly below the surface", Rect(10, 200, 50, 260)},
      {"wholly right of the surface", Rect(320, 10, 400, 50)},
      {"wholly left of the surface", Rect(-90, 10, 0, 50)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Draw(c.screen, c.screen);
    // The surface isn't refilled between cases, as it has to stay untouched; a stray pixel would
    // make the later cases fail too.
    ExpectSurface([](int, int) { return std::nullopt; });
  }
}

TEST_F(TexturedPolygonTest, FlatTopTriangleStartsFromTheFirstTopCorner) {
  // Corners 1 and 3 share the top row; corner 1, the first, is the top.
  UseTexture(TexelX);
  Draw({{20, 10}, {20, 20}, {40, 10}}, {{20, 10}, {20, 20}, {40, 10}});
  for (int y = 10; y <= 20; ++y) {
    // The right side runs from corner 3 at x = 40 to corner 2 at x = 20 in ten rows, two columns a
    // row, so row 20 is empty.
    const int right = 40 - 2 * (y - 10);
    // The range reaches past both sides of the triangle, so pixels drawn just outside it are
    // caught.
    for (int x = 18; x < 44; ++x) {
      const bool inside = x >= 20 && x < right;
      EXPECT_EQ(At(x, y), inside ? TexelX(x, y) : kBackground) << x << "," << y;
    }
  }
}

TEST_F(TexturedPolygonTest, ListsShorterThanTheCountAreNotReadPast) {
  const Vertices screen = Rect(10, 10, 50, 50);
  // The call bypasses the Draw helper, which takes the count from the list. With 200 given for
  // four corners, the picture has to be that of the four.
  fill.DrawTexturedPolygon(destination, 200, screen, screen, texture, 320);
  ExpectSurface([](int x, int y) -> std::optional<uint8_t> {
    if (x >= 10 && x < 50 && y >= 10 && y <= 50) return TexelXY(x, y);
    return std::nullopt;
  });
}

// The fill's exact paths, pixel for pixel, against the reference.
struct PathCase {
  std::string name;
  Vertices screen, texture;
};

std::vector<testing::RefPoint> Ref(const Vertices& vertices) {
  std::vector<testing::RefPoint> out;
  // The reference has its own point type with int coordinates, so the 16-bit values widen without
  // loss.
  for (const PolygonVertex& v : vertices) out.push_back({v.x, v.y});
  return out;
}

const std::vector<PathCase>& PathCases() {
  static const std::vector<PathCase> cases = {
      // Slanted triangles: edges with x as major and minor axis, textures
      // squeezed, stretched and turned.
      {"steep triangle", {{150, 5}, {120, 190}, {170, 160}}, {{0, 0}, {0, 199}, {207, 199}}},
      {"flat wide triangle", {{10, 90}, {300, 120}, {200, 70}}, {{200, 10}, {5, 150}, {100, 3}}},
      {"thin sliver", {{40, 20}, {43, 180}, {47, 60}}, {{13, 170}, {290, 12}, {31, 33}}},
      // Both sides change segment part-way down: the left at y = 80, the
      // right at y = 60.
      {"rotated quadrilateral",
       {{100, 20}, {60, 80}, {120, 150}, {170, 60}},
       {{0, 0}, {0, 199}, {207, 199}, {207, 0}}},
      // Past both sides and the top and bottom; texture points off the picture.
      {"clipped quadrilateral",
       {{150, -30}, {-60, 100}, {170, 240}, {390, 90}},
       {{300, 5}, {2, 30}, {20, 190}, {310, 170}}},
  };
  return cases;
}

TEST_F(TexturedPolygonTest, StoredPathsMatchTheReferenceEverywhere) {
  for (const PathCase& c : PathCases()) {
    SCOPED_TRACE(c.name);
    pc.memory().Fill({destination, 0}, kBackground, 64000);
    // The copy is taken before the fill runs, so the reference starts from the same background and
    // guard bytes.
    std::vector<uint8_t> want = Bytes(destination);
    // The reference object draws directly into want and keeps only its own copy of the texture, so
    // the temporary can go at the end of the statement.
    testing::ReferenceTextureFill(want, Bytes(texture)).Draw(Ref(c.screen), Ref(c.texture));
    Draw(c.screen, c.texture);
    const std::vector<uint8_t> got = Bytes(destination);
    int drawn = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const auto at = static_cast<size_t>(y * kWidth + x);
        ASSERT_EQ(got[at], want[at]) << "at " << x << "," << y;
        // This counts too few rather than too many, since a texel equal to the background is
        // missed.
        drawn += got[at] != kBackground;
      }
    }
    // Two untouched surfaces would also match, so a minimum of changed pixels is required.
    EXPECT_GT(drawn, 100);
    EXPECT_TRUE(SentinelIntact());
  }
}

TEST_F(TexturedPolygonTest, AddedPathsMatchTheReferenceEverywhere) {
  // Texture runs that are no whole multiple of the row width, both ways.
  for (const PathCase& c : PathCases()) {
    SCOPED_TRACE(c.name);
    if (c.name == "clipped quadrilateral") continue;  // no left clip: rows spill
    // Adding builds on what is already there, so the sums of the last case would carry over into
    // this one.
    pc.memory().Fill({destination, 0}, kBackground, 64000);
    std::vector<uint8_t> want = Bytes(destination);
    testing::ReferenceTextureFill(want, Bytes(texture)).Add(Ref(c.screen), Ref(c.texture));
    Add(c.screen, c.texture);
    const std::vector<uint8_t> got = Bytes(destination);
    int drawn = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const auto at = static_cast<size_t>(y * kWidth + x);
        ASSERT_EQ(got[at], want[at]) << "at " << x << "," << y;
        drawn += got[at] != kBackground;
      }
    }
    EXPECT_GT(drawn, 100);
    EXPECT_TRUE(SentinelIntact());
  }
}

TEST_F(TexturedPolygonTest, TheMostCornersTheFillTakesDrawAndReturn) {
  // 255 corners round a circle, from the top down the left side.
  Vertices screen, tex;
  for (int k = 0; k < 255; ++k) {
    // Corner 0 is at the top, (160, 5), and the angle falls from there, which leads down the left
    // side as the fill needs. Near the top and bottom, neighbouring corners round to the same row,
    // so flat edges between them are tried as well.
    const double a = -std::numbers::pi / 2 - 2 * std::numbers::pi * k / 255;
    // A radius of 95 keeps the circle within x 65..255 and y 5..195, so neither variant has to
    // clip and the adding one can't spill at the left.
    screen.push_back({static_cast<int16_t>(std::lround(160 + 95 * std::cos(a))),
                      static_cast<int16_t>(std::lround(100 + 95 * std::sin(a)))});
    // The half radian turns the texture against the screen, so columns and rows both change along
    // a row of pixels.
    tex.push_back({static_cast<int16_t>(std::lround(104 + 100 * std::cos(a + 0.5))),
                   static_cast<int16_t>(std::lround(100 + 99 * std::sin(a + 0.5)))});
  }
  for (bool add : {false, true}) {
    SCOPED_TRACE(add ? "adding" : "storing");
    pc.memory().Fill({destination, 0}, kBackground, 64000);
    std::vector<uint8_t> want = Bytes(destination);
    testing::ReferenceTextureFill reference(want, Bytes(texture));
    if (add) {
      reference.Add(Ref(screen), Ref(tex));
      Add(screen, tex);
    } else {
      reference.Draw(Ref(screen), Ref(tex));
      Draw(screen, tex);
    }
    // All 65536 bytes are compared, so a separate check of the guard area isn't needed.
    EXPECT_EQ(Bytes(destination), want);
    EXPECT_NE(At(160, 100), kBackground);
  }
}

// --- The adding variant ---------------------------------------------------------

TEST_F(TexturedPolygonTest, AddAddsTexelsModulo256) {
  Add(Rect(10, 10, 50, 50), Rect(10, 10, 50, 50));
  ExpectSurface([](int x, int y) -> std::optional<uint8_t> {
    if (x >= 10 && x < 50 && y >= 10 && y <= 50) {
      // The sum wraps: pixel (10, 10) has texel 30 + 70 = 100, and 200 + 100 = 300 is stored as
      // 44.
      return static_cast<uint8_t>(kBackground + TexelXY(x, y));
    }
    return std::nullopt;
  });
}

TEST_F(TexturedPolygonTest, AddStepsWithErrorTerms) {
  struct Case {
    std::string name;
    uint8_t (*texel)(int, int);
    PolygonVertex left, right;
    int16_t width;
    std::vector<uint8_t> row;
  };
  // Six texels over eight pixels differ from the storing variant. The error starts at 8 with
  // increment 12 and threshold 16: the first pixel finds 8 and stays, the next finds 20 and moves
  // on, then 16 moves on again, so the row begins 0, 0, 1, 2.
  const std::vector<Case> cases = {
      {"half a texel a pixel", TexelX, {0, 0}, {4, 0}, 8, {0, 0, 1, 1, 2, 2, 3, 3}},
      {"three quarters of a texel a pixel", TexelX, {0, 0}, {6, 0}, 8, {0, 0, 1, 2, 2, 3, 4, 5}},
      {"backwards", TexelX, {10, 0}, {3, 0}, 7, {10, 9, 8, 7, 6, 5, 4}},
      {"two rows up a pixel",
       TexelY,
       {5, 30},
       {5, 10},
       10,
       {30, 28, 26, 24, 22, 20, 18, 16, 14, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseTexture(c.texel);
    // On a surface of zeros the sum is the texel itself, so the row can be compared directly.
    pc.memory().Fill({destination, 0}, 0, 64000);
    const int16_t x1 = static_cast<int16_t>(100 + c.width);
    Add({{100, 20}, {100, 21}, {x1, 21}, {x1, 20}}, {c.left, c.left, c.right, c.right});
    EXPECT_EQ(Row(20, 100, x1), c.row);
  }
}

TEST_F(TexturedPolygonTest, AddStopsRowsAtTheRightEdge) {
  Add(Rect(300, 10, 400, 12), Rect(300, 10, 400, 12));
  ExpectSurface([](int x, int y) -> std::optional<uint8_t> {
    // Only 20 of the 100 columns fit. Uncut, the other 80 would run on into columns 0..79 of the
    // row below.
    if (x >= 300 && y >= 10 && y <= 12) return static_cast<uint8_t>(kBackground + TexelXY(x, y));
    return std::nullopt;
  });
}

TEST_F(TexturedPolygonTest, AddRowsPastTheRightEdgeAreEmpty) {
  Add(Rect(330, 10, 350, 12), Rect(30, 10, 50, 12));
  // Without the cut at the right edge, row 10 from x = 330 would show up in row 11 from x = 10.
  ExpectSurface([](int, int) { return std::nullopt; });
}

TEST_F(TexturedPolygonTest, AddRowsLeftOfTheEdgeRunIntoTheRowAbove) {
  // No left clip: x = -30..-11 of row 5 is x = 290..309 of row 4.
  Add(Rect(-30, 5, -10, 5 + 1), Rect(0, 0, 20, 1));
  ExpectSurface([](int x, int y) -> std::optional<uint8_t> {
    // Rows 5 and 6 of the rectangle are drawn, the bottom one included, and land one row higher
    // with texture rows 0 and 1. Row 5 starts at 5 * 320 - 30 = 1570, which is 4 * 320 + 290.
    if ((y == 4 || y == 5) && x >= 290 && x < 310) {
      return static_cast<uint8_t>(kBackground + TexelXY(x - 290, y - 4));
    }
    return std::nullopt;
  });
}

TEST_F(TexturedPolygonTest, AddNeverWritesOutsideTheSurface) {
  // Row 1 from x = -1000 begins 680 bytes before the surface and would wrap
  // to its end.
  Add(Rect(-1000, 1, -900, 2), Rect(0, 0, 100, 1));
  // As 16-bit offsets, -680..-581 would become 64856..64955, which lies in the guard area, so
  // checking that area is enough to notice a wrapped write.
  EXPECT_TRUE(SentinelIntact());
}

}  // namespace
}  // namespace kalvero::runtime
