/*
 * Checks the tunnel's lookup tables and the ring points built with them, against values worked by
 * hand and against reference formulas. The fixture fills the tables before each ring test, and
 * some expected points are read from those same tables, so the table test is the one that vouches
 * for their entries. Two roundings are kept apart: table entries go to the nearest whole number,
 * while scaled ring offsets go toward minus infinity.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "parts/tunnel/tunnel_rings.h"
#include "parts/tunnel/tunnel_tables.h"
#include "tests/parts/tunnel/tunnel_reference.h"

namespace kalvero::parts::tunnel {
namespace {

using testing::NearestAwayFromZero;

enum class Table { kCentreX, kCentreY, kDegreeSine };

int16_t Entry(const TunnelTables& t, Table table, int i) {
  const auto at = static_cast<size_t>(i);
  switch (table) {
    case Table::kCentreX:
      return t.CentreXTable[at];
    case Table::kCentreY:
      return t.CentreYTable[at];
    case Table::kDegreeSine:
      return t.DegreeSine[at];
  }
  // None of the three enumerators gets here; it gives the function a value on every path.
  return 0;
}

TEST(TunnelTablesTest, EntriesRoundToTheNearestWithHalvesAwayFromZero) {
  TunnelTables t;
  BuildTunnelTables(t);
  // No entry is an exact half; these lie closest to one, on both signs, where
  // truncation, floor or ceiling would give another value.
  struct Case {
    Table table;
    int i;
    int16_t want;
  };
  // CentreX entry 14 is 60 cos 19.69 degrees = 56.49, so 56 where a ceiling gives 57. CentreY
  // entry 5 is 5.51, so 6 where truncation gives 5, and entry 133 mirrors it at -6.
  const Case cases[] = {
      {Table::kCentreX, 0, 60},        {Table::kCentreX, 64, 0},
      {Table::kCentreX, 128, -60},     {Table::kCentreX, 14, 56},
      {Table::kCentreX, 114, -56},     {Table::kCentreX, 192, 0},
      {Table::kCentreY, 64, 45},       {Table::kCentreY, 192, -45},
      {Table::kCentreY, 5, 6},         {Table::kCentreY, 133, -6},
      {Table::kCentreY, 58, 45},       {Table::kCentreY, 186, -45},
      {Table::kDegreeSine, 0, 0},      {Table::kDegreeSine, 90, 128},
      {Table::kDegreeSine, 180, 0},    {Table::kDegreeSine, 270, -128},
      {Table::kDegreeSine, 360, 0},    {Table::kDegreeSine, 449, 128},
      {Table::kDegreeSine, 45, 91},    {Table::kDegreeSine, 225, -91},
      {Table::kDegreeSine, 69, 119},   {Table::kDegreeSine, 249, -119},
      {Table::kDegreeSine, 265, -128}, {Table::kDegreeSine, 30, 64},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Entry(t, c.table, c.i), c.want)
        << "table " << static_cast<int>(c.table) << " entry " << c.i;
  }
  // The loops cover the whole tables through the helper's rounding; the literal cases above do not
  // depend on that helper.
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(t.CentreXTable[static_cast<size_t>(i)],
              NearestAwayFromZero(60 * std::cos(i * std::numbers::pi / 128)))
        << i;
    EXPECT_EQ(t.CentreYTable[static_cast<size_t>(i)],
              NearestAwayFromZero(45 * std::sin(i * std::numbers::pi / 128)))
        << i;
  }
  // 450 entries go 90 degrees past a full turn, enough to read the cosine of 359 degrees as entry
  // 449.
  for (int i = 0; i < 450; ++i) {
    EXPECT_EQ(t.DegreeSine[static_cast<size_t>(i)],
              NearestAwayFromZero(128 * std::sin(i * std::numbers::pi / 180)))
        << i;
  }
}

class TunnelRingsTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildTunnelTables(tables_); }
  // Must be declared before rings_, which is constructed from it. The entries are filled only
  // later, in SetUp.
  TunnelTables tables_;
  TunnelRings rings_{tables_};
};

TEST_F(TunnelRingsTest, TenRingsWhoseStepGrowsAfter45_78And90) {
  rings_.BuildRings(90, 30);
  // Ten rings of 18 points, 20 degrees apart, stored from index 1, so the count is one more than
  // the 180 points.
  EXPECT_EQ(rings_.RingCount, 181);
  // Point 1 of a ring (0 degrees) lies d right of its centre, point 10
  // (180 degrees) d left of it, on the centre's row.
  const int radii[] = {15, 25, 35, 45, 56, 67, 78, 90, 103, 116};
  for (int r = 0; r < 10; ++r) {
    const int first = 18 * r + 1;
    // The sines here are exactly 128 and -128, so no rounding enters, and the centre cancels out:
    // ring 1 gives 15 + 15 = 30.
    EXPECT_EQ(rings_.RingX[first] - rings_.RingX[first + 9], 2 * radii[r]) << "ring " << r + 1;
    EXPECT_EQ(rings_.RingY[first], rings_.RingY[first + 9]) << "ring " << r + 1;
  }
}

TEST_F(TunnelRingsTest, PointsFollowTheDelayedCentrePathAndRoundTowardMinusInfinity) {
  // Phases from the start and far round the path, where 200 - d + b passes 255.
  for (const auto& [a, b] :
       {std::pair{90, 30}, std::pair{264, 262}, std::pair{10, 8}, std::pair{170, 140}}) {
    // With b at 140, 200 - d + b passes 255 for the first seven rings (325 at d = 15) but not for
    // the last three (250 at d = 90), so one call covers both sides.
    rings_.BuildRings(static_cast<uint16_t>(a), static_cast<uint16_t>(b));
    const auto want = testing::ReferenceRingPoints(a, b);
    for (int k = 1; k <= 180; ++k) {
      ASSERT_EQ(rings_.RingX[k], want[static_cast<size_t>(k)].x)
          << "a " << a << " b " << b << " point " << k;
      ASSERT_EQ(rings_.RingY[k], want[static_cast<size_t>(k)].y)
          << "a " << a << " b " << b << " point " << k;
    }
  }
  // Ring 1 at 200 degrees: 128 cos 200 = -120, times 15 is -1800, -14.06 gives -15.
  rings_.BuildRings(90, 30);
  // The index is 215 here, below 255, so the remainder changes nothing.
  const int cx = tables_.CentreXTable[(200 - 15 + 30) % 255];
  EXPECT_EQ(rings_.RingX[11], cx + 160 - 15);
  EXPECT_EQ(rings_.RingX[2], cx + 160 + 14);  // 20 degrees: +14.06 gives 14
}

}  // namespace
}  // namespace kalvero::parts::tunnel
