/*
 * Checks the landscape's palette, red, green and blue in turn for each entry, against a table of
 * chosen entries, and then follows the hills' red through all its entries.
 */
#include "parts/landscape/landscape_palette.h"

#include <gtest/gtest.h>

namespace kalvero::parts::landscape {
namespace {

struct EntryCase {
  int entry;
  uint8_t red, green, blue;
};

TEST(LandscapePaletteTest, EntriesOfEachRange) {
  // The entries sit mostly at the ends of the ranges, such as 135 and 136 or 223 and 224, where a
  // ramp off by one would show.
  const EntryCase cases[] = {
      {0, 0, 0, 0},      {1, 23, 47, 63},   {6, 17, 41, 58},   {23, 1, 26, 42},   {24, 16, 0, 0},
      {33, 16, 0, 0},    {34, 17, 0, 0},    {47, 22, 0, 0},    {48, 23, 0, 0},    {102, 48, 0, 0},
      {126, 59, 0, 0},   {128, 59, 0, 0},   {129, 60, 0, 0},   {135, 63, 0, 0},   {136, 54, 54, 63},
      {143, 0, 1, 63},   {144, 63, 58, 55}, {175, 56, 43, 35}, {207, 50, 31, 19}, {208, 47, 30, 18},
      {223, 10, 8, 3},   {224, 0, 0, 0},    {225, 0, 0, 0},    {231, 0, 0, 0},    {232, 49, 10, 10},
      {255, 63, 63, 63},
  };
  const auto& palette = LandscapePalette();
  for (const EntryCase& c : cases) {
    const auto at = static_cast<size_t>(3 * c.entry);
    EXPECT_EQ(palette[at], c.red) << "entry " << c.entry;
    EXPECT_EQ(palette[at + 1], c.green) << "entry " << c.entry;
    EXPECT_EQ(palette[at + 2], c.blue) << "entry " << c.entry;
  }
}

TEST(LandscapePaletteTest, HillRedsClimbFrom16To63AStepAtATime) {
  const auto& palette = LandscapePalette();
  // Entry 24 may equal this start value. The 112 entries climb only 47 steps, so repeats are
  // allowed but a fall or a jump is not.
  int previous = 16;
  for (int e = 24; e <= 135; ++e) {
    const int red = palette[static_cast<size_t>(3 * e)];
    EXPECT_TRUE(red == previous || red == previous + 1) << "entry " << e;
    previous = red;
  }
  EXPECT_EQ(previous, 63);
}

}  // namespace
}  // namespace kalvero::parts::landscape
