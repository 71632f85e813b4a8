// The measuring tool on small songs whose figures follow from how they are written.
#include "artwork/music/measure.h"

#include <gtest/gtest.h>

#include <string>

#include "artwork/music/song_source.h"

namespace kalvero::music {
namespace {

// A kick on channel 1 and, in pattern "b", hats on `hatChannel`; orders a b a.
std::string Song(double click, int hatChannel) {
  // Header, two patterns and the kick's 2000 bytes; the hat takes 2000 more.
  const int size = 1084 + 2 * 1024 + 2000 + 2000;
  return "module \"T\"\nsignature M.K.\nsize " + std::to_string(size) +
         "\n"
         "sample kick drum\n  length 2000\n  at C-3\n  body 150 50 0.03\n  bodylevel 1.0 0.1\n"
         "  click " +
         std::to_string(click) +
         "\n  seed 5\nend\n"
         "sample hat drum\n  length rest\n  at C-3\n  noise 1.0 0.03\n  highpass 5000\n  seed 7\n"
         "end\n"
         "track beat 16 kick\n 0 C-3\n 8 C-3\nend\n"
         "track hats 16 hat\n 4 C-3\n12 C-3\nend\n"
         "pattern a\n  1: beat beat beat beat\nend\n"
         "pattern b\n  1: beat beat beat beat\n  " +
         std::to_string(hatChannel) +
         ": hats hats hats hats\nend\n"
         "section \"kick\" a\nsection \"hats\" b\nsection \"again\" a\n";
}

ModuleMeasures Measure(double click, int hatChannel) {
  return MeasureModule(BuildSong(ParseSong(Song(click, hatChannel), "t.song")));
}

TEST(MusicMeasure, CountsWhatIsHeardBeforeNoteForNote) {
  const ModuleMeasures m = Measure(0, 4);
  // The third order plays the first again: one order of four bars, 7.68 s at 125 BPM.
  EXPECT_EQ(m.repeatedOrders, 1);
  EXPECT_NEAR(m.repeatedSeconds, 7.68, 0.01);
  EXPECT_NEAR(m.seconds, 3 * 7.68, 0.01);
  // Its four bars are the longest run heard before (pattern a's own bars repeat too,
  // but only three in a row before pattern b differs).
  EXPECT_EQ(m.longestRepeatBars, 4);
}

TEST(MusicMeasure, FindsTheKicksTick) {
  const ModuleMeasures thump = Measure(0, 4);
  const ModuleMeasures tick = Measure(1.5, 4);
  ASSERT_EQ(thump.kicks.size(), 1u);
  ASSERT_EQ(tick.kicks.size(), 1u);
  EXPECT_EQ(thump.kicks[0].note, 25);  // C-3, where the track plays it
  EXPECT_LT(thump.kicks[0].shareAbove1k, 0.01);
  EXPECT_GT(tick.kicks[0].shareAbove1k, 0.1);
}

TEST(MusicMeasure, PutsTheHighsOnTheSideOfTheirChannel) {
  struct Case {
    int hatChannel;
    bool left;
  };
  // The player pans channels 1 and 4 left, 2 and 3 right.
  for (const Case& c : {Case{4, true}, Case{2, false}, Case{3, false}}) {
    SCOPED_TRACE("hats on channel " + std::to_string(c.hatChannel));
    const ModuleMeasures m = Measure(0, c.hatChannel);
    if (c.left) {
      EXPECT_GT(m.highBalanceDb, 6.0);
    } else {
      EXPECT_LT(m.highBalanceDb, -6.0);
    }
    // The kick, alone on the left, keeps the low end there.
    EXPECT_GT(m.lowBalanceDb, 6.0);
    ASSERT_EQ(m.channels.size(), 4u);
    EXPECT_GT(m.channels[size_t(c.hatChannel - 1)].highs, 0.5);
    EXPECT_GT(m.channels[0].lows, 0.9);
  }
}

TEST(MusicMeasure, GivesEachSectionItsLoudness) {
  const ModuleMeasures m = Measure(0, 4);
  ASSERT_EQ(m.sections.size(), 3u);
  EXPECT_EQ(m.sections[1].name, "hats");
  EXPECT_NEAR(m.sections[1].from, 7.68, 0.01);
  EXPECT_NEAR(m.sections[1].to, 2 * 7.68, 0.01);
  // The same kick in both, the hats only in the second: it is louder.
  EXPECT_GT(m.sections[1].db, m.sections[0].db);
  EXPECT_NEAR(m.sections[2].db, m.sections[0].db, 0.1);
}

}  // namespace
}  // namespace kalvero::music
