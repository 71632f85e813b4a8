#include <gtest/gtest.h>

#include <filesystem>

#include "host/recording/sound_timeline.h"
#include "host/recording/wav_writer.h"
#include "tests/host/wav_reader.h"
#include "tests/support/temp_dir.h"

namespace kalvero::host {
namespace {

using testing_support::ReadWav;

class SoundCaptureTest : public ::testing::Test {
 protected:
  kalvero::testing::TempDir dir_{"kalvero-sound"};
  std::filesystem::path path_ = dir_ / "out.wav";
};

std::vector<int16_t> Ramp(int count, int from) {
  std::vector<int16_t> samples;
  for (int i = 0; i < count; ++i) samples.push_back(static_cast<int16_t>(from + i));
  return samples;
}

TEST_F(SoundCaptureTest, WavHoldsTheSamplesPaddedOrCutToTheLength) {
  for (int64_t length : {10, 4}) {
    WavWriter wav;
    ASSERT_TRUE(wav.Create(path_));
    wav.Begin(8000, 2);
    wav.Append(Ramp(12, 1));  // 6 frames
    ASSERT_TRUE(wav.Finish(length));
    auto read = ReadWav(path_);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rate, 8000);
    EXPECT_EQ(read->channels, 2);
    std::vector<int16_t> expected = Ramp(12, 1);
    expected.resize(static_cast<size_t>(length) * 2, 0);
    EXPECT_EQ(read->samples, expected) << length;
  }
}

TEST_F(SoundCaptureTest, WavThatCannotBeCreatedSaysWhy) {
  WavWriter wav;
  EXPECT_FALSE(wav.Create(dir_ / "missing" / "out.wav"));
  EXPECT_NE(wav.error().find("missing"), std::string::npos);
}

// The card opens at 0.5 s, plays 100 ms, pauses 300 ms, plays again.
TEST_F(SoundCaptureTest, TimelinePutsSoundWhereItPlayedOnTheVirtualClock) {
  WavWriter wav;
  ASSERT_TRUE(wav.Create(path_));
  SoundTimeline timeline(wav);
  const SoundCard::Format mono{1000, 1};
  for (int tick = 0; tick < 5; ++tick) {
    timeline.Play(mono, Ramp(20, 100 + tick * 20), 500 * kMillisecond + tick * 20 * kMillisecond);
  }
  timeline.Play(mono, Ramp(20, 1000), 900 * kMillisecond);
  ASSERT_TRUE(timeline.Finish(1 * kSecond));
  auto read = ReadWav(path_);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->samples.size(), 1000u);
  EXPECT_EQ(read->rate, 1000);
  for (int i = 0; i < 1000; ++i) {
    int16_t expected = 0;
    if (i >= 500 && i < 600) expected = static_cast<int16_t>(100 + (i - 500));
    if (i >= 900 && i < 920) expected = static_cast<int16_t>(1000 + (i - 900));
    ASSERT_EQ(read->samples[i], expected) << "sample " << i;
  }
}

TEST_F(SoundCaptureTest, TimelineKeepsTheFirstChannelCountAndIgnoresTickRounding) {
  WavWriter wav;
  ASSERT_TRUE(wav.Create(path_));
  SoundTimeline timeline(wav);
  // Stereo first; then mono is doubled.  The second tick comes 1 sample
  // late on the clock (rounding), which must not open a gap.
  timeline.Play({1000, 2}, std::vector<int16_t>{1, 2, 3, 4}, 0);
  timeline.Play({1000, 1}, std::vector<int16_t>{7, 8}, 3 * kMillisecond);
  timeline.Play({1000, 2}, std::vector<int16_t>{9, 9}, 4 * kMillisecond);
  // Another rate is left out.
  timeline.Play({2000, 2}, std::vector<int16_t>{5, 5}, 5 * kMillisecond);
  EXPECT_TRUE(timeline.changedFormat());
  ASSERT_TRUE(timeline.Finish(6 * kMillisecond));
  auto read = ReadWav(path_);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->channels, 2);
  EXPECT_EQ(read->samples, (std::vector<int16_t>{1, 2, 3, 4, 7, 7, 8, 8, 9, 9, 0, 0}));
}

TEST_F(SoundCaptureTest, SilentRunGivesSilenceOfItsLength) {
  WavWriter wav;
  ASSERT_TRUE(wav.Create(path_));
  SoundTimeline timeline(wav);
  ASSERT_TRUE(timeline.Finish(kSecond / 10));
  auto read = ReadWav(path_);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->rate, SoundTimeline::kSilentRate);
  EXPECT_EQ(read->samples, std::vector<int16_t>(4410 * 2, 0));
}

// A run killed at any moment leaves a WAV any reader takes: a real rate from
// the start, and sizes that count exactly what is in the file.
TEST_F(SoundCaptureTest, WavIsReadableAtEveryMoment) {
  WavWriter wav;
  ASSERT_TRUE(wav.Create(path_));
  auto now = ReadWav(path_);
  ASSERT_TRUE(now) << "right after it was made";
  EXPECT_GT(now->rate, 0);
  EXPECT_TRUE(now->samples.empty());
  wav.Begin(8000, 2);
  now = ReadWav(path_);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->rate, 8000);
  for (int block = 1; block <= 3; ++block) {
    wav.Append(Ramp(10, block * 100));
    now = ReadWav(path_);
    ASSERT_TRUE(now) << "after block " << block;
    EXPECT_EQ(now->samples.size(), static_cast<size_t>(block * 10));
  }
  ASSERT_TRUE(wav.Finish(15));
  EXPECT_TRUE(ReadWav(path_));
}

// The sizes are 32-bit: at the limit the file stops, and says so, instead of
// going on with a header that lies.
TEST_F(SoundCaptureTest, WavStopsAtItsLimit) {
  WavWriter wav(100);  // a limit of 100 sample bytes stands in for 4 GiB
  ASSERT_TRUE(wav.Create(path_));
  wav.Begin(8000, 2);
  wav.Append(Ramp(40, 0));  // 80 bytes
  EXPECT_FALSE(wav.full());
  wav.Append(Ramp(40, 40));  // only 5 whole frames more fit
  EXPECT_TRUE(wav.full());
  wav.AppendSilence(1000);
  EXPECT_EQ(wav.frames(), 25);
  ASSERT_TRUE(wav.Finish(1000));
  auto read = ReadWav(path_);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->samples, Ramp(50, 0));
}

// --wav ends where the sound ended, however late the power-off.
TEST_F(SoundCaptureTest, WavEndsWhereTheSoundEnds) {
  WavWriter wav;
  ASSERT_TRUE(wav.Create(path_));
  SoundTimeline timeline(wav);
  timeline.Play({1000, 1}, Ramp(100, 1), 200 * kMillisecond);
  ASSERT_TRUE(timeline.FinishAtSoundEnd(10000 * kSecond));
  auto read = ReadWav(path_);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->samples.size(), 300u) << "silence up to the sound, then the sound";
  // A run that ends before the tick it rendered ahead is cut at its end.
  WavWriter cut;
  ASSERT_TRUE(cut.Create(dir_ / "cut.wav"));
  SoundTimeline early(cut);
  early.Play({1000, 1}, Ramp(100, 1), 0);
  ASSERT_TRUE(early.FinishAtSoundEnd(50 * kMillisecond));
  read = ReadWav(dir_ / "cut.wav");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->samples, Ramp(50, 1));
}

}  // namespace
}  // namespace kalvero::host
