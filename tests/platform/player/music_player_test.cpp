/*
 * Runs MusicPlayer on a simulated machine and checks what can be noticed from outside: the
 * resident block and the buffers sent to the sound card. Start records each buffer with its time,
 * installs the player and starts a module; IdleUntil then moves the clock, and the test reads or
 * writes the block between ticks. The expected times rest on the song's pace of 6 ticks a row and
 * 20 ms a tick, with tick 0 falling at start_ itself.
 */
#include "platform/player/music_player.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/machine.h"
#include "tests/platform/player/play_module.h"
#include "tests/support/module_builder.h"

namespace kalvero::player {
namespace {

using testing::Cell;
using testing::ModuleBuilder;

using testing::kExtended;
using testing::kSetSpeed;
using testing::kSync;
using testing::kTonePortamento;

// Set takes pattern, row and channel, then note, instrument, effect and parameter; a note of -1 is
// none. The sync parameter 0x15 puts 5 into sync byte 1. 0xD3 delays its note by 3 ticks, so row
// 3's note comes at tick 3 * 6 + 3 = 21.
ModuleBuilder Song() {
  ModuleBuilder b(6);
  b.AddPattern();
  b.Set(0, 0, 0, {12, 1});
  b.Set(0, 0, 1, {-1, 0, kSync, 0x15});
  b.Set(0, 2, 1, {24, 1, kTonePortamento, 0x10});
  b.Set(0, 3, 2, {35, 1, kExtended, 0xD3});
  b.Set(0, 4, 3, {0, 1});
  b.Set(0, 4, 5, {7, 1});
  return b;
}

struct Played {
  VirtualTime at;
  size_t samples;
  bool sound;
};

class MusicPlayerTest : public ::testing::Test {
 protected:
  void Start(MusicPlayer::Settings settings, std::unique_ptr<ModulePlayer> module) {
    pc_.sound().SetListener([this](const SoundCard::Format&, std::span<const int16_t> samples) {
      bool sound = false;
      // One sample beyond 100 either way makes the buffer count as sound, so small values around
      // zero still pass as silence.
      for (int16_t s : samples) sound = sound || std::abs(s) > 100;
      played_.push_back({pc_.Now(), samples.size(), sound});
    });
    player_ = std::make_unique<MusicPlayer>(pc_, settings);
    ASSERT_EQ(player_->Install(), 0);
    // Taken between Install and Play, so that tick 0 falls exactly here and the later ones at
    // whole tick lengths from it.
    start_ = pc_.Now();
    player_->Play(std::move(module));
  }
  uint8_t Byte(uint16_t offset) { return player_->resident().Get(offset); }

  // Declared before player_ and so destroyed after it, as the player works on this machine.
  Machine pc_;
  std::unique_ptr<MusicPlayer> player_;
  std::vector<Played> played_;
  VirtualTime start_ = 0;
};

TEST_F(MusicPlayerTest, PutsTheMusicsPointsIntoTheBlock) {
  Start({}, testing::PlayModule(Song().Build(), 44000, 2));
  ResidentInterface& r = player_->resident();
  pc_.IdleUntil(start_);
  EXPECT_EQ(r.tickCounter(), 1);
  EXPECT_EQ(Byte(1), 5);
  EXPECT_EQ(Byte(block::NoteFlag(1)), 1);
  EXPECT_EQ(r.Get16(block::ChannelValue(1)), 12 * 50);

  // The player leaves clearing to the reader. Both bytes are zeroed here to show that nothing sets
  // them a second time.
  r.Set(block::NoteFlag(1), 0);
  r.Set(1, 0);
  pc_.IdleUntil(start_ + 23 * 20 * kMillisecond);  // ticks 0..23: rows 0..3 up to row 3's tick 5
  EXPECT_EQ(Byte(1), 0);
  EXPECT_EQ(Byte(block::NoteFlag(1)), 0);
  EXPECT_EQ(Byte(block::NoteFlag(2)), 0) << "tone portamento is no new note";
  EXPECT_EQ(Byte(block::NoteFlag(3)), 1);
  EXPECT_EQ(r.Get16(block::ChannelValue(3)), 35 * 50);
  EXPECT_EQ(Byte(block::NoteFlag(4)), 0);
  pc_.IdleUntil(start_ + 24 * 20 * kMillisecond);
  EXPECT_EQ(Byte(block::NoteFlag(4)), 1);
  EXPECT_EQ(r.Get16(block::ChannelValue(4)), 0);
  EXPECT_EQ(r.tickCounter(), 25);
}

TEST_F(MusicPlayerTest, PositionRequestJumpsOnTheNextTick) {
  Start({}, testing::PlayModule(Song().Build(), 44000, 2));
  ResidentInterface& r = player_->resident();
  pc_.IdleUntil(start_ + 40 * 20 * kMillisecond);
  r.Set(1, 0);
  // Arguments 1 and 1 lead to the song's first row, whose sync effect sets byte 1 to 5 again.
  // Ticks 0 to 40 have run by now, so the jump comes with the 42nd tick.
  r.Set(block::kPositionArg1, 1);
  r.Set(block::kPositionArg2, 1);
  r.Set(block::kPositionRequest, 1);
  pc_.IdleUntil(start_ + 41 * 20 * kMillisecond);
  EXPECT_EQ(Byte(block::kPositionRequest), 0);
  EXPECT_EQ(Byte(1), 5);
  EXPECT_EQ(r.tickCounter(), 42);
}

TEST_F(MusicPlayerTest, EachTickLastsExactlyAsLongAsItsSound) {
  // 150 BPM: a tick is 1/60 s, 733.3 frames at 44000 Hz.
  ModuleBuilder song = Song();
  song.Set(0, 0, 4, {-1, 0, kSetSpeed, 150});
  Start({7, 44000, 1, 255}, testing::PlayModule(song.Build(), 44000, 1));
  pc_.IdleUntil(start_ + 3 * kSecond);
  ASSERT_GT(played_.size(), 170u);
  int64_t frames = 0;
  for (const Played& p : played_) {
    // Each buffer starts where the frames before it end, so rounding does not pile up: two buffers
    // of 733 frames and one of 734 make 2200, exactly 3/60 s.
    ASSERT_EQ(p.at, start_ + static_cast<VirtualTime>(frames * kSecond / 44000));
    EXPECT_TRUE(p.samples == 733 || p.samples == 734) << p.samples;
    frames += static_cast<int64_t>(p.samples);
  }
  EXPECT_EQ(player_->resident().tickCounter(), static_cast<int32_t>(played_.size()));
}

TEST_F(MusicPlayerTest, MasterVolumeTakesEffectOnTheNextTick) {
  Start({}, testing::PlayModule(Song().Build(), 44000, 2));
  pc_.IdleUntil(start_ + 10 * 20 * kMillisecond);
  ASSERT_TRUE(played_.back().sound);
  player_->resident().Set(block::kMasterVolume, 0);
  pc_.IdleUntil(start_ + 11 * 20 * kMillisecond);
  EXPECT_FALSE(played_.back().sound);
}

TEST_F(MusicPlayerTest, SilenceSendsNoSoundButTicksGoOn) {
  Start({7, 44000, 0, 255}, testing::PlayModule(Song().Build(), 44000, 1));
  EXPECT_EQ(pc_.sound().format().rate, 0);
  // Stopping just short of the second leaves out the tick due at its end: ticks 0 to 49 make 50.
  pc_.IdleUntil(start_ + kSecond - 1);
  EXPECT_TRUE(played_.empty());
  EXPECT_EQ(player_->resident().tickCounter(), 50);
  EXPECT_EQ(Byte(1), 5);
  EXPECT_EQ(Byte(block::NoteFlag(3)), 1);
}

TEST_F(MusicPlayerTest, WithoutAModuleTicksGoOnSilent) {
  Start({7, 22000, 2, 255}, nullptr);
  EXPECT_EQ(pc_.sound().format().rate, 22000);
  EXPECT_EQ(pc_.sound().format().channels, 2);
  pc_.IdleUntil(start_ + kSecond - 1);
  EXPECT_EQ(player_->resident().tickCounter(), 50);
  ASSERT_EQ(played_.size(), 50u);
  // 22000 / 50 = 440 frames, and two channels make 880 samples.
  EXPECT_EQ(played_[0].samples, 880u);
  EXPECT_FALSE(played_[0].sound);
  player_->Remove();
  EXPECT_EQ(pc_.sound().format().rate, 0);
}

}  // namespace
}  // namespace kalvero::player
