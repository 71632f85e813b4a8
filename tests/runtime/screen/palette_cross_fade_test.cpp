/*
 * Checks a cross-fade between two pictures that share one 256-entry palette, where entry a * 15 +
 * b stands for colour a of the first picture turning into colour b of the second. The tests load
 * both palettes through the DAC, let the prepare step merge the pixels and show the start colours,
 * then advance the fade and read the DAC back. A fade has 30 steps.
 */
#include "runtime/screen/palette_cross_fade.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "runtime/screen/video.h"
#include "tests/support/screen_inspect.h"

namespace kalvero::runtime {
namespace {

using testing::Rgb;

class PaletteCrossFadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    video_.SetMode13();
    // 4000 paragraphs of 16 bytes are the 64000 bytes of one 320 x 200 picture.
    first_ = pc_.dos().Allocate(4000).value;
    second_ = pc_.dos().Allocate(4000).value;
    pc_.memory().Fill({first_, 0}, 0, 64000);
    pc_.memory().Fill({second_, 0}, 0, 64000);
  }

  void SetColour(int index, Rgb c) {
    video_.SetDacEntry(static_cast<uint8_t>(index), c.red, c.green, c.blue);
  }

  // Colour a of the first palette and colour b of the second, then prepared.
  void Prepare(const std::vector<std::pair<int, Rgb>>& firstColours,
               const std::vector<std::pair<int, Rgb>>& secondColours) {
    // Both palettes pass through the same DAC, so it is blacked out before each is loaded;
    // otherwise colours of one would be captured as part of the other. The first palette goes in
    // last.
    for (int i = 0; i < 256; ++i) SetColour(i, {});
    for (auto [i, c] : secondColours) SetColour(i, c);
    morph_.MorphTargetFromDac();
    for (int i = 0; i < 256; ++i) SetColour(i, {});
    for (auto [i, c] : firstColours) SetColour(i, c);
    morph_.MorphStartFromDac();
    morph_.MorphPrepare(first_, second_);
  }

  Machine pc_;
  Video video_{pc_};
  PaletteCrossFade morph_{pc_};
  uint16_t first_ = 0, second_ = 0;
};

// Components are tracked in 256ths: 63 * 256 / 30 is 537.6, cut to 537. After 30 steps the rising
// one stands at 16110, whose high byte is 62 and not 63, while the falling one has 18 left, whose
// high byte is 0.
TEST_F(PaletteCrossFadeTest, RisingComponentStepsByTheTruncatedDeltaAndEndsOneShort) {
  // Entry 0 * 15 + 1 goes from colour 0 of the first palette (0, 63, 20) to
  // colour 1 of the second (63, 0, 20).
  Prepare({{0, {0, 63, 20}}}, {{1, {63, 0, 20}}});
  const int entry = 0 * 15 + 1;
  EXPECT_EQ(testing::DacEntry(pc_, entry), (Rgb{0, 63, 20})) << "prepare shows the start";
  for (int n = 1; n <= 30; ++n) {
    ASSERT_TRUE(morph_.MorphStep());
    const Rgb shown = testing::DacEntry(pc_, entry);
    // Up: the high byte of n * 537.  Down: 16128 - n * 537.  Equal: never moves.
    EXPECT_EQ(shown.red, (n * 537) >> 8) << n;
    EXPECT_EQ(shown.green, (16128 - n * 537) >> 8) << n;
    EXPECT_EQ(shown.blue, 20) << n;
  }
  EXPECT_EQ(testing::DacEntry(pc_, entry), (Rgb{62, 0, 20}));
}

TEST_F(PaletteCrossFadeTest, EveryPairMovesFromItsFirstColourToItsSecond) {
  std::vector<std::pair<int, Rgb>> a, b;
  for (int i = 0; i < 15; ++i) {
    a.push_back({i, {static_cast<uint8_t>(4 * i), 0, 63}});
    b.push_back({i, {0, static_cast<uint8_t>(60 - 4 * i), 0}});
  }
  Prepare(a, b);
  for (int i = 0; i < 15; ++i) {
    for (int j = 0; j < 15; ++j) {
      ASSERT_EQ(testing::DacEntry(pc_, i * 15 + j), a[i].second) << i << "," << j;
    }
  }
  // The step function's false result ends the loop, so the fade's length is not repeated here.
  while (morph_.MorphStep()) {
  }
  for (int i = 0; i < 15; ++i) {
    for (int j = 0; j < 15; ++j) {
      const Rgb goal = b[j].second;
      const Rgb shown = testing::DacEntry(pc_, i * 15 + j);
      // Falling components land exactly; rising ones may end one below.
      EXPECT_EQ(shown.red, 0);
      // Whether a rising component falls short depends on the division: 60 * 256 / 30 is exactly
      // 512 and reaches 60, while 56 gives 477, so 30 steps make 14310 and show 55.
      EXPECT_GE(shown.green + 1, goal.green);
      EXPECT_LE(shown.green, goal.green);
      EXPECT_EQ(shown.blue, 0);
    }
  }
}

TEST_F(PaletteCrossFadeTest, The31stStepReturnsFalseAndLeavesTheDacAlone) {
  Prepare({{3, {10, 10, 10}}}, {{4, {40, 40, 40}}});
  for (int n = 0; n < 30; ++n) ASSERT_TRUE(morph_.MorphStep());
  // A marker colour in an entry that the fade has been moving: a 31st step that still wrote to the
  // DAC would overwrite it.
  SetColour(3 * 15 + 4, {1, 2, 3});
  EXPECT_FALSE(morph_.MorphStep());
  EXPECT_EQ(testing::DacEntry(pc_, 3 * 15 + 4), (Rgb{1, 2, 3}));
  EXPECT_EQ(morph_.MorphCount(), 30);
}

struct MergeCase {
  uint8_t first, second, merged;
};

class MorphMergeTest : public PaletteCrossFadeTest,
                       public ::testing::WithParamInterface<MergeCase> {};

TEST_P(MorphMergeTest, MergedPixelIsFirstTimes15PlusSecondIn8Bits) {
  const MergeCase c = GetParam();
  pc_.memory().Write8({first_, 12345}, c.first);
  pc_.memory().Write8({second_, 12345}, c.second);
  pc_.memory().Write8({first_, 63999}, c.first);
  pc_.memory().Write8({second_, 63999}, c.second);
  pc_.memory().Write8({first_, 64000}, c.first);
  morph_.MorphPrepare(first_, second_);
  EXPECT_EQ(pc_.memory().Read8({first_, 12345}), c.merged);
  // Offset 63999 is the last pixel of the picture, so the merge has to run right up to the end.
  EXPECT_EQ(pc_.memory().Read8({first_, 63999}), c.merged);
  EXPECT_EQ(pc_.memory().Read8({first_, 64000}), c.first) << "only 64000 bytes are merged";
  // The result goes into the first buffer; the second is only read.
  EXPECT_EQ(pc_.memory().Read8({second_, 12345}), c.second);
}

// The sum is kept in 8 bits: 14 * 15 + 14 is 224, the highest regular entry, while 17 * 15 + 3 is
// 258 and wraps to 2.
INSTANTIATE_TEST_SUITE_P(Table, MorphMergeTest,
                         ::testing::Values(MergeCase{0, 0, 0}, MergeCase{14, 14, 224},
                                           MergeCase{2, 7, 37},
                                           // Out of the scheme: 15 in the first is 225 + b,
                                           // 15 in the second the value of (a + 1, 0).
                                           MergeCase{15, 3, 228}, MergeCase{3, 15, 60},
                                           MergeCase{17, 3, 2}));

TEST_F(PaletteCrossFadeTest, EntriesPast224StayBlackThroughout) {
  std::vector<std::pair<int, Rgb>> bright;
  for (int i = 0; i < 256; ++i) bright.push_back({i, {63, 63, 63}});
  Prepare(bright, bright);
  // Pass 0 looks at what the prepare step left and pass 30 at the result of the last step. Both
  // source palettes are bright in all 256 entries, so black here can't come from them.
  for (int step = 0; step <= 30; ++step) {
    for (int e = 225; e < 256; ++e) ASSERT_EQ(testing::DacEntry(pc_, e), Rgb{}) << e << "@" << step;
    morph_.MorphStep();
  }
}

}  // namespace
}  // namespace kalvero::runtime
