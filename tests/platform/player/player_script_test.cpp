/*
 * Checks how ParsePlayerScript turns comma-separated entries into events for sync bytes, note
 * flags and channel values, and which texts it refuses.
 */
#include "platform/player/player_script.h"

#include <gtest/gtest.h>

namespace kalvero::player {
namespace {

using Target = ScriptEvent::Target;

TEST(PlayerScript, ReadsEveryKindOfEntry) {
  // Times are seconds at 50 ticks each, or ticks when a t follows: 31.5 gives 1575, 1000t stays
  // 1000. A note flag without a value gets 1. Events keep the order of the text and are not sorted
  // by time.
  auto parsed = ParsePlayerScript("3=1@20, 5=2@31.5,n1@2,n4=7@0.02,c2=1200@4,0=4@1000t,254=255@0");
  ASSERT_TRUE(parsed.events) << parsed.error;
  std::vector<ScriptEvent> expected = {
      {Target::kSyncByte, 3, 1, 1000},       {Target::kSyncByte, 5, 2, 1575},
      {Target::kNoteFlag, 1, 1, 100},        {Target::kNoteFlag, 4, 7, 1},
      {Target::kChannelValue, 2, 1200, 200}, {Target::kSyncByte, 0, 4, 1000},
      {Target::kSyncByte, 254, 255, 0},
  };
  EXPECT_EQ(*parsed.events, expected);
}

TEST(PlayerScript, RoundsSecondsToTheNearestTick) {
  struct Case {
    const char* text;
    int ticksPerSecond;
    int64_t tick;
  };
  // Half a tick rounds up: 0.01 * 50 = 0.5 gives 1, while 0.0099 * 50 = 0.495 gives 0.
  for (const Case& c :
       {Case{"0=1@0.01", 50, 1}, Case{"0=1@0.0099", 50, 0}, Case{"0=1@0.029", 50, 1},
        Case{"0=1@1.5", 70, 105}, Case{"0=1@0.0071", 70, 0}, Case{"0=1@0.0072", 70, 1}}) {
    auto parsed = ParsePlayerScript(c.text, c.ticksPerSecond);
    ASSERT_TRUE(parsed.events) << c.text << ": " << parsed.error;
    EXPECT_EQ(parsed.events->at(0).tick, c.tick) << c.text;
  }
}

TEST(PlayerScript, EmptyTextIsNoEvents) {
  auto parsed = ParsePlayerScript("  ");
  ASSERT_TRUE(parsed.events);
  EXPECT_TRUE(parsed.events->empty());
}

TEST(PlayerScript, RefusesMalformedEntries) {
  // Among the limits: sync byte 254 is the last, note flags run from 1 to 4, a channel value
  // cannot be left out, and a time in ticks takes no fraction.
  for (const char* text :
       {"3=1",      "3=1@",         "3@20",   "255=1@1",   "3=256@1",       "-1=1@1",
        "3=1@-1",   "3=1@1.",       "3=1@.5", "3=1@1.2.3", "3=1@x",         "3=1@10s",
        "3=1@1.5t", "n0@1",         "n5@1",   "c1@1",      "c1=65536@1",    "x1=1@1",
        "3=1@1,",   "3=1@1,,4=1@2", "3 =1@1", "3=1@1e3",   "3=1@1234567890"}) {
    auto parsed = ParsePlayerScript(text);
    EXPECT_FALSE(parsed.events) << text;
    EXPECT_FALSE(parsed.error.empty()) << text;
  }
}

}  // namespace
}  // namespace kalvero::player
