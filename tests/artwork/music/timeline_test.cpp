#include "artwork/music/timeline.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kalvero::music {
namespace {

struct Effect {
  int pattern, row, channel, effect, param;
};

struct Case {
  const char* what;
  std::vector<uint8_t> orders;
  std::vector<Effect> effects;
  int64_t ticks;
  double seconds;
  int nextOrder;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.what;
}

Module ModuleWith(const Case& c) {
  Module module;
  module.signature = "M.K.";
  module.orders = c.orders;
  module.patterns.assign(3, Pattern(4));
  for (const Effect& e : c.effects) {
    module.patterns[static_cast<size_t>(e.pattern)].At(e.row, e.channel) = {
        0, 0, static_cast<uint8_t>(e.effect), static_cast<uint8_t>(e.param)};
  }
  return module;
}

class TimelineCases : public ::testing::TestWithParam<Case> {};

TEST_P(TimelineCases, LengthOfOnePass) {
  const Case& c = GetParam();
  const Timeline timeline = ComputeTimeline(ModuleWith(c));
  EXPECT_EQ(timeline.ticks, c.ticks);
  EXPECT_NEAR(timeline.seconds, c.seconds, 1e-9);
  EXPECT_EQ(timeline.nextOrder, c.nextOrder);
}

INSTANTIATE_TEST_SUITE_P(
    Effects, TimelineCases,
    ::testing::Values(
        Case{"plain", {0, 1}, {}, 768, 15.36, 0},
        // speed 3 from row 32 of the first pattern on
        Case{"speed", {0, 1}, {{0, 32, 1, 0xF, 3}}, 32 * 6 + 96 * 3, 32 * 0.12 + 96 * 0.06, 0},
        // tempo 150 for the whole second pattern
        Case{"tempo", {0, 1}, {{1, 0, 3, 0xF, 150}}, 768, 7.68 + 384 * 2.5 / 150, 0},
        // break to row 16 of the next order after row 9
        Case{"break", {0, 1}, {{0, 9, 0, 0xD, 0x16}}, (10 + 48) * 6, 58 * 0.12, 0},
        // a break past row 63 lands on row 0
        Case{"break past end", {0, 1}, {{0, 0, 0, 0xD, 0x70}}, (1 + 64) * 6, 65 * 0.12, 0},
        // a jump back to order 0 ends the pass where it would repeat
        Case{"jump back", {0, 1, 2}, {{1, 31, 0, 0xB, 0}}, (64 + 32) * 6, 96 * 0.12, 0},
        // a jump forward skips order 1
        Case{"jump ahead", {0, 1, 2}, {{0, 63, 0, 0xB, 2}}, 128 * 6, 128 * 0.12, 0},
        // jump and break in one row: order 2, row 32
        Case{"jump with break",
             {0, 1, 2},
             {{0, 0, 0, 0xB, 2}, {0, 0, 1, 0xD, 0x32}},
             (1 + 32) * 6,
             33 * 0.12,
             0},
        // pattern delay: row 4 lasts three rows
        Case{"delay", {0}, {{0, 4, 2, 0xE, 0xE2}}, 66 * 6, 66 * 0.12, 0},
        // F00 stops the song after the rows before it
        Case{"stop", {0, 1}, {{1, 10, 0, 0xF, 0}}, 74 * 6, 74 * 0.12, -1}),
    [](const auto& test) {
      std::string name = test.param.what;
      for (char& ch : name) ch = ch == ' ' ? '_' : ch;
      return name;
    });

TEST(Timeline, SyncPointsAreTimedAtTheirRowWithEarlierTempoChanges) {
  Case c{"syncs", {0, 1, 1}, {{0, 0, 0, 0xF, 3}, {0, 32, 2, 0x8, 0x21}, {1, 16, 3, 0x8, 0x31}},
         0,       0,         0};
  const Timeline timeline = ComputeTimeline(ModuleWith(c));
  ASSERT_EQ(timeline.syncs.size(), 3u);  // the second pattern plays twice
  EXPECT_EQ(timeline.syncs[0].byte, 2);
  EXPECT_EQ(timeline.syncs[0].value, 1);
  EXPECT_EQ(timeline.syncs[0].tick, 32 * 3);
  EXPECT_EQ(timeline.syncs[1].order, 1);
  EXPECT_EQ(timeline.syncs[1].channel, 3);
  EXPECT_EQ(timeline.syncs[1].tick, 64 * 3 + 16 * 3);
  EXPECT_EQ(timeline.syncs[2].order, 2);
  EXPECT_NEAR(timeline.syncs[2].seconds, (128 + 16) * 3 * 0.02, 1e-9);
  EXPECT_NEAR(timeline.orderStart[1], 64 * 0.06, 1e-9);
}

TEST(Timeline, PatternLoopsAreRefusedRatherThanMistimed) {
  Case c{"loop", {0}, {{0, 8, 0, 0xE, 0x62}}, 0, 0, 0};
  EXPECT_THROW(ComputeTimeline(ModuleWith(c)), std::runtime_error);
}

}  // namespace
}  // namespace kalvero::music
