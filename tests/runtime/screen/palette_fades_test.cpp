#include "runtime/screen/palette_fades.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/machine.h"
#include "platform/vga.h"
#include "runtime/screen/video.h"
#include "tests/support/screen_inspect.h"

namespace kalvero::runtime {
namespace {

using testing::Rgb;

constexpr int kWatched = 40;  // the entry whose colour the tests follow

class PaletteFadesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    video_.SetMode13();
    pc_.AddFrameListener([this](const Frame& frame) {
      if (recording_) shown_.push_back(testing::EntryOf(frame.dac, kWatched));
    });
  }

  // Runs a fade and returns the watched entry as each frame showed it, from
  // the first frame after the fade began up to the one after it ended.
  std::vector<Rgb> Watch(const std::function<void()>& fade) {
    shown_.clear();
    recording_ = true;
    fade();
    pc_.IdleUntil(Vga::FrameStart(static_cast<int64_t>(pc_.frameCount()) + 1));
    recording_ = false;
    return shown_;
  }

  void SetEntry(int index, Rgb c) {
    video_.SetDacEntry(static_cast<uint8_t>(index), c.red, c.green, c.blue);
  }

  Machine pc_;
  Video video_{pc_};
  PaletteFades fades_{pc_};
  bool recording_ = false;
  std::vector<Rgb> shown_;
};

// Each frame step of a fade as it reaches the screen, then the goal repeated
// until the 64th frame.
std::vector<Rgb> Steps(std::vector<Rgb> steps) {
  Rgb last = steps.back();
  steps.resize(PaletteFades::kFadeFrames, last);
  return steps;
}

TEST_F(PaletteFadesTest, FadeFromWhiteStep8ShowsTheDocumentedFrames) {
  SetEntry(kWatched, {10, 20, 30});
  fades_.SavePalette();
  auto shown = Watch([this] { fades_.FadeFromWhite(8); });
  // A white frame may be shown before the first step, depending on where in
  // the frame the fade began; the 64 steps follow, one per frame.
  if (!shown.empty() && shown.front() == Rgb{63, 63, 63}) shown.erase(shown.begin());
  EXPECT_EQ(shown, Steps({{55, 55, 55},
                          {47, 47, 47},
                          {39, 39, 39},
                          {31, 31, 31},
                          {23, 23, 30},
                          {15, 20, 30},
                          {10, 20, 30}}));
}

TEST_F(PaletteFadesTest, FadeFromWhiteWithoutSavePaletteFadesToBlack) {
  SetEntry(kWatched, {10, 20, 30});
  fades_.FadeFromWhite(8);
  EXPECT_EQ(testing::DacEntry(pc_, kWatched), (Rgb{}));
  EXPECT_EQ(testing::DacEntry(pc_, 255), (Rgb{}));
}

TEST_F(PaletteFadesTest, FadeFromWhiteStopsAtTheGoalEvenBelowZero) {
  // 63 - 8 * 8 = -1: the signed compare catches it and clamps to the goal 0.
  SetEntry(kWatched, {0, 1, 63});
  fades_.SavePalette();
  auto shown = Watch([this] { fades_.FadeFromWhite(8); });
  ASSERT_GE(shown.size(), 64u);
  EXPECT_EQ(shown.back(), (Rgb{0, 1, 63}));
  EXPECT_EQ(testing::DacEntry(pc_, kWatched), (Rgb{0, 1, 63}));
}

TEST_F(PaletteFadesTest, FadeToWhiteRisesByStepAndClampsAt63) {
  SetEntry(kWatched, {0, 20, 63});
  auto shown = Watch([this] { fades_.FadeToWhite(6); });
  std::vector<Rgb> steps;
  for (int f = 1; f <= 11; ++f) {
    steps.push_back({static_cast<uint8_t>(std::min(6 * f, 63)),
                     static_cast<uint8_t>(std::min(20 + 6 * f, 63)), 63});
  }
  EXPECT_EQ(shown, Steps(steps));
  EXPECT_EQ(steps.back(), (Rgb{63, 63, 63})) << "step 6 is white after 11 frames";
}

TEST_F(PaletteFadesTest, FadeToWhiteStepZeroChangesNothingButTakes64Frames) {
  SetEntry(kWatched, {1, 2, 3});
  const uint64_t firstFrame = pc_.frameCount();
  auto shown = Watch([this] { fades_.FadeToWhite(0); });
  EXPECT_EQ(shown, std::vector<Rgb>(64, Rgb{1, 2, 3}));
  EXPECT_GE(pc_.frameCount() - firstFrame, 64u);
}

TEST_F(PaletteFadesTest, FadeOutTakes63FramesFromFullAndTheLastChangesNothing) {
  SetEntry(kWatched, {63, 1, 0});
  auto shown = Watch([this] { fades_.FadeOut(); });
  ASSERT_EQ(shown.size(), 64u);
  EXPECT_EQ(shown[0], (Rgb{62, 0, 0}));
  EXPECT_EQ(shown[61], (Rgb{1, 0, 0}));
  EXPECT_EQ(shown[62], (Rgb{0, 0, 0}));
  EXPECT_EQ(shown[63], (Rgb{0, 0, 0}));
  EXPECT_EQ(testing::DacEntry(pc_, 255), (Rgb{}));
}

TEST_F(PaletteFadesTest, FadesKeepInterruptsRunning) {
  // A tick on the timer must still reach its handler during a whole fade.
  int ticks = 0;
  pc_.SetVector(0x08, pc_.RegisterCallback("tick", [&](Registers&, auto) {
    ++ticks;
    pc_.Out(0x20, 0x20);
  }));
  fades_.FadeOut();
  EXPECT_GE(ticks, 15);  // 64 frames at 70 Hz: 0.9 s of the 18.2 Hz timer
  EXPECT_TRUE(pc_.InterruptsEnabled());
}

TEST_F(PaletteFadesTest, RangeFadesTouchOnlyTheirEntries) {
  SetEntry(9, {5, 5, 5});
  SetEntry(10, {0, 30, 62});
  SetEntry(11, {7, 8, 9});
  SetEntry(12, {5, 5, 5});
  fades_.SavePalette();
  fades_.FadeRangeToWhite(10, 2);
  EXPECT_EQ(testing::DacEntry(pc_, 10), (Rgb{63, 63, 63}));
  EXPECT_EQ(testing::DacEntry(pc_, 11), (Rgb{63, 63, 63}));
  EXPECT_EQ(testing::DacEntry(pc_, 9), (Rgb{5, 5, 5}));
  EXPECT_EQ(testing::DacEntry(pc_, 12), (Rgb{5, 5, 5}));

  fades_.FadeRangeFromWhite(10, 2);
  EXPECT_EQ(testing::DacEntry(pc_, 10), (Rgb{0, 30, 62}));
  EXPECT_EQ(testing::DacEntry(pc_, 11), (Rgb{7, 8, 9}));
  EXPECT_EQ(testing::DacEntry(pc_, 9), (Rgb{5, 5, 5}));
  EXPECT_EQ(testing::DacEntry(pc_, 12), (Rgb{5, 5, 5}));
}

// A range fade waits for a retrace to have begun, and goes on at once while one
// is in progress: a few entries take several steps inside one retrace, so the
// setup's one-entry flash passes in a few frames while 16 entries take 64.
TEST_F(PaletteFadesTest, RangeFadeStepsRunAsFastAsTheRetraceAllows) {
  struct Case {
    uint8_t count;
    int fewestFrames, mostFrames;
  };
  for (const Case& c : {Case{1, 2, 8}, Case{16, 63, 65}}) {
    SCOPED_TRACE(c.count);
    fades_.SavePalette();
    std::vector<Rgb> frames = Watch([&] { fades_.FadeRangeToWhite(kWatched, c.count); });
    EXPECT_GE(static_cast<int>(frames.size()), c.fewestFrames);
    EXPECT_LE(static_cast<int>(frames.size()), c.mostFrames);
    EXPECT_EQ(frames.back(), (Rgb{63, 63, 63}));
    fades_.FadeRangeFromWhite(kWatched, c.count);
  }
}

TEST_F(PaletteFadesTest, RangeFadeOfNoEntriesChangesNothing) {
  for (int i = 0; i < 256; ++i) SetEntry(i, {static_cast<uint8_t>(i % 64), 1, 2});
  const auto before = pc_.vga().dac();
  fades_.FadeRangeToWhite(0, 0);
  fades_.FadeRangeFromWhite(0, 0);
  EXPECT_EQ(pc_.vga().dac(), before);
}

TEST_F(PaletteFadesTest, RangeWrapsPastEntry255) {
  SetEntry(255, {0, 0, 0});
  SetEntry(0, {0, 0, 0});
  SetEntry(1, {4, 4, 4});
  fades_.FadeRangeToWhite(255, 2);
  EXPECT_EQ(testing::DacEntry(pc_, 255), (Rgb{63, 63, 63}));
  EXPECT_EQ(testing::DacEntry(pc_, 0), (Rgb{63, 63, 63}));
  EXPECT_EQ(testing::DacEntry(pc_, 1), (Rgb{4, 4, 4}));
}

}  // namespace
}  // namespace kalvero::runtime
