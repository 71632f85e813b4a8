/*
 * Plays small built modules tick by tick and compares the sync cells, new notes and samples of
 * each tick with a timetable worked out by hand, or with a second player. One shared song supplies
 * the special cases, and a listener gathers its events by tick. A player keeps its position
 * between calls, so a second round of listening counts from tick 0 again while the song goes on
 * from where it was.
 */
#include "platform/player/module_player.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "tests/platform/player/play_module.h"
#include "tests/support/module_builder.h"

namespace kalvero::player {
namespace {

using testing::Cell;
using testing::ModuleBuilder;

using testing::kExtended;
using testing::kPatternBreak;
using testing::kSync;
using testing::kTonePortamento;
using testing::PlayModule;

// Speed 6: row r starts on tick 6r, except after the delayed row 5 (18 ticks).
// Row 9 breaks to the next order, past the end: the song is 72 ticks long.
ModuleBuilder Song(int channels) {
  ModuleBuilder b(channels);
  b.AddPattern();
  b.Set(0, 0, 0, {12, 1});
  // Parameter 15h means index 1 and value 5.
  b.Set(0, 0, 1, {-1, 0, kSync, 0x15});
  b.Set(0, 2, 1, {24, 1, kTonePortamento, 0x10});
  // ED3 holds the note back by three ticks: row 3 starts on tick 18, so it sounds on tick 21.
  b.Set(0, 3, 2, {35, 1, kExtended, 0xD3});
  // Semitone 0 is a real note, and must not be taken for an empty cell.
  b.Set(0, 4, 3, {0, 1});
  // EE2 repeats the row twice more, 3 x 6 = 18 ticks, so row 5 covers ticks 30 to 47 and row 9
  // starts on tick 66. The sync cell beside it must be reported once, not three times.
  b.Set(0, 5, 0, {-1, 0, kExtended, 0xE2});
  b.Set(0, 5, 1, {-1, 0, kSync, 0x27});
  b.Set(0, 9, 0, {-1, 0, kPatternBreak, 0x00});
  return b;
}

struct Heard {
  std::multimap<int, std::pair<int, int>> syncs;  // tick -> (index, value)
  std::multimap<int, std::pair<int, int>> notes;  // tick -> (channel 1..4, semitone)
};

Heard Listen(ModulePlayer& player, int ticks) {
  Heard heard;
  for (int t = 0; t < ticks; ++t) {
    ModulePlayer::Tick tick = player.PlayTick(255);
    for (const SyncCell& c : tick.syncCells) heard.syncs.emplace(t, std::pair(c.index, c.value));
    // New-note flags exist for the first four channels only, whatever the module has.
    for (int ch = 0; ch < 4; ++ch) {
      if (tick.newNotes[ch]) heard.notes.emplace(t, std::pair(ch + 1, *tick.newNotes[ch]));
    }
  }
  return heard;
}

TEST(ModulePlayer, SetsSyncBytesOnTheFirstTickOfEachRowVisit) {
  auto player = PlayModule(Song(4).Build());
  ASSERT_TRUE(player);
  // 40 ticks past the end, so the song loops: its second pass starts on tick 72 and reaches row 5
  // on 72 + 30 = 102.
  Heard heard = Listen(*player, 72 + 40);
  std::multimap<int, std::pair<int, int>> expected = {
      {0, {1, 5}}, {30, {2, 7}}, {72, {1, 5}}, {102, {2, 7}}};
  EXPECT_EQ(heard.syncs, expected);
}

TEST(ModulePlayer, FlagsNewNotesOnlyOnTheTickTheyStart) {
  for (int channels : {4, 6}) {
    ModuleBuilder song = Song(channels);
    if (channels == 6) {
      song.Set(0, 1, 4, {5, 1});  // channels 5 and 6 have no flags
      song.Set(0, 1, 5, {6, 1});
    }
    auto player = PlayModule(song.Build());
    ASSERT_TRUE(player);
    Heard heard = Listen(*player, 72);
    // Row 2's tone portamento is no new note; row 3's ED3 starts on its tick 3.
    std::multimap<int, std::pair<int, int>> expected = {{0, {1, 12}}, {21, {3, 35}}, {24, {4, 0}}};
    EXPECT_EQ(heard.notes, expected) << channels;
  }
}

TEST(ModulePlayer, PlaysTheStrippedModuleExactlyAsOneWithoutSyncCells) {
  ModuleBuilder with = Song(6), without = Song(6);
  without.Set(0, 0, 1, {});
  without.Set(0, 5, 1, {});
  // A sync cell that carries a note plays that note.
  with.Set(0, 7, 4, {20, 1, kSync, 0x31});
  without.Set(0, 7, 4, {20, 1});
  auto a = PlayModule(with.Build());
  auto b = PlayModule(without.Build());
  ASSERT_TRUE(a && b);
  // Two silent players would also agree on every sample, so the test asks for at least one loud
  // one.
  bool sound = false;
  for (int t = 0; t < 80; ++t) {
    auto ta = a->PlayTick(255);
    std::vector<int16_t> first(ta.samples.begin(), ta.samples.end());
    auto tb = b->PlayTick(255);
    ASSERT_EQ(first, std::vector<int16_t>(tb.samples.begin(), tb.samples.end())) << "tick " << t;
    for (int16_t s : first) sound = sound || std::abs(s) > 1000;
  }
  EXPECT_TRUE(sound);
}

TEST(ModulePlayer, MasterVolumeScalesEverySampleExactly) {
  for (int volume : {0, 1, 128, 254}) {
    auto full = PlayModule(Song(4).Build());
    auto scaled = PlayModule(Song(4).Build());
    ASSERT_TRUE(full && scaled);
    for (int t = 0; t < 30; ++t) {
      auto a = full->PlayTick(255);
      std::vector<int16_t> reference(a.samples.begin(), a.samples.end());
      auto b = scaled->PlayTick(static_cast<uint8_t>(volume));
      ASSERT_EQ(b.samples.size(), reference.size());
      for (size_t i = 0; i < reference.size(); ++i) {
        // The division cuts toward zero, for negative samples too: -1000 at volume 128 is -128000
        // / 255 = -501. The player must do the same to match exactly.
        ASSERT_EQ(b.samples[i], reference[i] * volume / 255) << volume << " tick " << t << " " << i;
      }
    }
  }
}

TEST(ModulePlayer, OneTickIsOneFiftiethOfASecondAtTheDefaultTempo) {
  struct Case {
    int rate, channels;
  };
  for (Case c : {Case{44100, 2}, Case{44000, 2}, Case{22000, 1}, Case{8000, 1}}) {
    auto player = PlayModule(Song(4).Build(), c.rate, c.channels);
    ASSERT_TRUE(player);
    auto tick = player->PlayTick(255);
    // The default tempo gives ticks of 20 ms: 882 frames at 44100 Hz, which in stereo are 1764
    // samples. All four rates divide by 50 without a remainder.
    EXPECT_EQ(tick.frames, c.rate / 50) << c.rate;
    EXPECT_EQ(tick.samples.size(), static_cast<size_t>(tick.frames * c.channels)) << c.rate;
  }
}

TEST(ModulePlayer, JumpPlaysTheTargetRowOnTheNextTick) {
  auto player = PlayModule(Song(4).Build());
  ASSERT_TRUE(player);
  // Stops inside the delayed row 5, so the jump must also drop what is left of that delay.
  Listen(*player, 40);
  player->Jump(0, 0);
  Heard heard = Listen(*player, 1);
  EXPECT_EQ(heard.syncs.count(0), 1u);
  EXPECT_EQ(heard.notes.count(0), 1u);
  player->Jump(0, 5);
  heard = Listen(*player, 1);
  ASSERT_EQ(heard.syncs.count(0), 1u);
  EXPECT_EQ(heard.syncs.find(0)->second, std::pair(2, 7));
}

TEST(ModulePlayer, WithoutLoopingTheEndIsSilenceAndAJumpBringsItBack) {
  auto player = PlayModule(Song(4).Build(), 44100, 2, false);
  ASSERT_TRUE(player);
  Heard heard = Listen(*player, 72);
  EXPECT_EQ(heard.syncs.size(), 2u);
  // The 72nd tick is the last of the song, not past it; the end is noticed only when another tick
  // is asked for.
  EXPECT_FALSE(player->ended());
  for (int t = 0; t < 20; ++t) {
    auto tick = player->PlayTick(255);
    EXPECT_TRUE(tick.syncCells.empty());
    // Silence still comes in ticks of full length, 44100 / 50 frames, so whoever plays the samples
    // keeps its pace.
    EXPECT_EQ(tick.frames, 882);
    for (int16_t s : tick.samples) ASSERT_EQ(s, 0);
  }
  EXPECT_TRUE(player->ended());
  player->Jump(0, 0);
  // The jump clears the state at once, before a further tick is played.
  EXPECT_FALSE(player->ended());
  EXPECT_EQ(Listen(*player, 1).syncs.size(), 1u);
}

}  // namespace
}  // namespace kalvero::player
