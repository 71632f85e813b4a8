#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "parts/title/title.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/player/player_script.h"
#include "platform/player/shared_block.h"
#include "platform/vga.h"
#include "runtime/player/player_link.h"
#include "tests/support/part_run.h"

namespace kalvero::parts::title {
namespace {

using testing::kMonitorFrame;
using testing::PartRun;
using testing::PartRunner;
using testing::ShownPicture;

constexpr VirtualTime kTick = kSecond / testing::kTicksPerSecond;

// The built show's container: the part's pictures at their offsets.
bool CopyContainer(const PartRunner& runner) {
  std::error_code error;
  std::filesystem::copy_file(std::filesystem::path(KALVERO_BINARY_DIR) / "show" / "KALVERO.EXE",
                             runner.dirs.show() / "KALVERO.EXE", error);
  return !error;
}

bool Has(const ShownPicture& p, uint8_t colour) {
  return std::find(p.pixels.begin(), p.pixels.end(), colour) != p.pixels.end();
}

// Only blank and the small font's text colours: a text screen.
bool IsTextScreen(const ShownPicture& p) {
  bool text = false;
  for (uint8_t v : p.pixels) {
    if (v != 0 && (v < 34 || v > 60)) return false;
    text |= v != 0;
  }
  return text;
}

double Frames(VirtualTime t) {
  return static_cast<double>(t) / static_cast<double>(kMonitorFrame);
}

// A screen drawn during the display shows from the next frame on, and the
// first of the n retraces waited for ends the frame it was drawn in: what is
// drawn after the wait shows n - 1 frames later (n when drawn in the blank).
void ExpectRetracesBetween(const ShownPicture& first, const ShownPicture& second, int n) {
  const double frames = Frames(second.time - first.time);
  EXPECT_GE(frames, n - 1 - 0.01) << n << " retraces";
  EXPECT_LE(frames, n + 0.01) << n << " retraces";
}

// Ball colours above the mirror: the dot logo is on screen.
bool HasBalls(const ShownPicture& p) {
  for (size_t i = 0; i < 150 * 320; ++i) {
    if (p.pixels[i] >= 160 && p.pixels[i] <= 207) return true;
  }
  return false;
}

struct Span {
  int minX = 320, maxX = -1, minY = 200, maxY = -1;
};
Span TextSpan(const ShownPicture& p, int firstRow, int lastRow) {
  Span s;
  for (int y = firstRow; y <= lastRow; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (p.pixels[static_cast<size_t>(y * 320 + x)] == 0) continue;
      s.minX = std::min(s.minX, x);
      s.maxX = std::max(s.maxX, x);
      s.minY = std::min(s.minY, y);
      s.maxY = std::max(s.maxY, y);
    }
  }
  return s;
}

// One run of the whole part with the player's sync points placed so that
// each edge case shows: sync byte 0 is already 1, then 2, before the title
// screens start; 3 and 4 come later; sync byte 1 is set long before the dot
// logo starts.
class TitleRunTest : public ::testing::Test {
 protected:
  static constexpr int64_t kThirdScreenTick = 1000;
  static constexpr int64_t kDotLogoTick = 1250;

  // The run is made once, by the first test, so that a failure in it fails
  // every test instead of skipping them.
  void SetUp() override {
    if (!runner_) RunOnce();
    ASSERT_TRUE(containerFound_) << "the built show's KALVERO.EXE is needed";
  }

  static void RunOnce() {
    runner_ = std::make_unique<PartRunner>(ProgramInfo{"title", "KALVERO.001", &MakeProgram});
    containerFound_ = CopyContainer(*runner_);
    if (!containerFound_) return;
    runner_->timeLimit = 120 * kSecond;
    using Target = player::ScriptEvent::Target;
    player::PlayerScript script;
    script.events = {{Target::kSyncByte, 0, 1, 100},
                     {Target::kSyncByte, 0, 2, 101},
                     {Target::kSyncByte, 1, 1, 150},
                     {Target::kSyncByte, 0, 3, kThirdScreenTick},
                     {Target::kSyncByte, 0, 4, kDotLogoTick}};
    Machine& pc = runner_->pc;
    biosTimer_ = pc.GetVector(0x08);
    link_ = std::make_unique<runtime::PlayerLink>(pc);
    volumes_.clear();
    // The volume as each frame starts: frames come faster than ticks, so
    // every step of the fade is seen.
    pc.AddFrameListener([&pc](const Frame& frame) {
      if (!link_) return;
      if (!link_->PlayerPresent() && !link_->PlayerDetect()) return;
      const uint8_t v = pc.memory().Read8(link_->PlayerBlock() + player::block::kMasterVolume);
      if (volumes_.empty() || volumes_.back().value != v) volumes_.push_back({v, frame.time});
    });
    start_ = pc.Now();
    run_ = runner_->Run(script);
    link_.reset();
  }
  static void TearDownTestSuite() { runner_.reset(); }

  // The time a sync point's tick comes: the music starts from (1, 1) at the
  // first tick after the part's request.
  static VirtualTime TickTime(int64_t tick) { return start_ + (tick + 1) * kTick; }
  static std::vector<const ShownPicture*> Pictures() { return testing::GraphicsPictures(run_); }
  // The first picture from index `from` on that passes `wanted`.
  template <typename Wanted>
  static size_t Find(size_t from, Wanted wanted) {
    const auto pictures = Pictures();
    for (size_t i = from; i < pictures.size(); ++i) {
      if (wanted(*pictures[i])) return i;
    }
    ADD_FAILURE() << "no such picture after " << from;
    return pictures.size() - 1;
  }

  struct Volume {
    uint8_t value;
    VirtualTime seen;
  };
  static inline std::unique_ptr<PartRunner> runner_;
  static inline std::unique_ptr<runtime::PlayerLink> link_;
  static inline std::vector<Volume> volumes_;
  static inline PartRun run_;
  static inline VirtualTime start_ = 0;
  static inline bool containerFound_ = false;
  static inline FarPtr biosTimer_{};
};

TEST_F(TitleRunTest, EndsWithExitCode0AndTheTimerPutBack) {
  EXPECT_EQ(run_.outcome.exitCode, 0);
  EXPECT_FALSE(run_.outcome.runError);
  EXPECT_TRUE(run_.outcome.vectorsLeftHooked.empty());
  EXPECT_EQ(runner_->pc.GetVector(0x08), biosTimer_);
  EXPECT_EQ(runner_->pc.pit().count(), 65536u);
  // Polling off at the start, the module started, polling off before the fade;
  // the fade's waits poll.
  ASSERT_GE(run_.controlCodes.size(), 3u);
  EXPECT_EQ(run_.controlCodes[0], player::control::kPollingOff);
  EXPECT_EQ(run_.controlCodes[1], player::control::kModuleStart);
}

// The merged falcon stands 200 retraces, then 30 steps of 5; the 31st step
// changes nothing and 200 retraces more pass before the logo's palette.
TEST_F(TitleRunTest, FalconCrossFadeTakes30StepsOf5Retraces) {
  const auto pictures = Pictures();
  const size_t merged = Find(0, [](const ShownPicture& p) {
    return std::any_of(p.pixels.begin(), p.pixels.end(), [](uint8_t v) { return v != 0; });
  });
  std::vector<const ShownPicture*> samePixels;
  for (size_t i = merged; i < pictures.size() && pictures[i]->pixels == pictures[merged]->pixels;
       ++i) {
    samePixels.push_back(pictures[i]);
  }
  ASSERT_GE(samePixels.size(), 32u);
  ExpectRetracesBetween(*samePixels[0], *samePixels[1], 200 + 5);
  for (size_t k = 2; k <= 30; ++k) {
    EXPECT_NEAR(Frames(samePixels[k]->time - samePixels[k - 1]->time), 5, 0.01) << "step " << k;
  }
  // The next change is the logo's palette, under the falcon still shown.
  ExpectRetracesBetween(*samePixels[30], *samePixels[31], 5 + 200);
}

// Sync byte 0 was 1 before the first screen and 2 before the second: each
// wait ends at once, and the bolt strikes 15 retraces after the screen shows.
TEST_F(TitleRunTest, TitleScreensWhoseSyncHasComeStrikeAtOnce) {
  const auto pictures = Pictures();
  const size_t names = Find(0, IsTextScreen);
  const size_t bolt1 = Find(names, [](const ShownPicture& p) { return Has(p, 15); });
  ExpectRetracesBetween(*pictures[names], *pictures[bolt1], 15);

  const size_t presents = Find(bolt1, IsTextScreen);
  const size_t bolt2 = Find(presents, [](const ShownPicture& p) { return Has(p, 15); });
  const size_t logo = Find(bolt2, [](const ShownPicture& p) { return Has(p, 13) && !Has(p, 15); });
  // After a bolt: the flash (128 frames) and 50 retraces.  A bolt and the
  // next screen are both drawn in the blank right after a wait, so what lies
  // between them is exact.
  struct Between {
    size_t first, second;
    int retraces;
  };
  for (const Between& b : {Between{bolt1, presents, 128 + 50}, Between{presents, bolt2, 15},
                           Between{bolt2, logo, 128 + 50}}) {
    EXPECT_NEAR(Frames(pictures[b.second]->time - pictures[b.first]->time), b.retraces, 0.01)
        << "pictures " << b.first << " to " << b.second;
  }

  // The group's name on rows 60 and 90, "PRESENTS" on row 80, each line
  // centred within half a cell of 27 pixels.
  for (auto [picture, top] : {std::pair{pictures[names], 60}, std::pair{pictures[names], 90},
                              std::pair{pictures[presents], 80}}) {
    const Span s = TextSpan(*picture, top, top + 16);
    EXPECT_EQ(s.minY, top);
    EXPECT_NEAR((s.minX + s.maxX) / 2.0, 160, 13.5) << "row " << top;
  }
  const Span outside = TextSpan(*pictures[presents], 0, 79);
  EXPECT_EQ(outside.maxX, -1) << "nothing above the text";
}

// The third screen waits for sync byte 0 to leave 2, then strikes 15
// retraces later; the dot logo starts when it leaves 3.
TEST_F(TitleRunTest, TheThirdScreenWaitsForItsSync) {
  const auto pictures = Pictures();
  const size_t names = Find(0, IsTextScreen);
  const size_t logo = Find(names, [](const ShownPicture& p) { return Has(p, 13) && !Has(p, 15); });
  const size_t bolt3 = Find(logo, [](const ShownPicture& p) { return Has(p, 15); });
  EXPECT_LT(pictures[logo]->time, TickTime(kThirdScreenTick));
  const double after = Frames(pictures[bolt3]->time - TickTime(kThirdScreenTick));
  // The sync falls inside a frame: the 15th retrace after it ends 14 and a
  // part frames later, and the bolt shows at the frame start after that.
  EXPECT_GE(after, 14);
  EXPECT_LE(after, 15.1);
  const size_t dots = Find(bolt3, HasBalls);
  const double dotsAfter = Frames(pictures[dots]->time - TickTime(kDotLogoTick));
  EXPECT_GE(dotsAfter, 0);
  EXPECT_LE(dotsAfter, 2);
}

// Sync byte 1 was set long before: the first frame is drawn at tz -1250 and
// the scatter starts right after it, from that frame's positions.  The far
// frame itself never reaches the monitor: it is composed before the retrace,
// and the scatter's first frame is composed over it before the next scan-out.
TEST_F(TitleRunTest, SyncByte1AlreadySetScattersFromTheFarFrame) {
  const auto pictures = Pictures();
  // After the title screens: the falcon has colours of the ball range too.
  const size_t first = Find(Find(0, IsTextScreen), HasBalls);
  // At tz -1250 the logo spans 160 +- 17 by 100 +- 4; one step moves a ball
  // at most 9 pixels, and the ball is 7 wide.
  const Span balls = TextSpan(*pictures[first], 0, 149);
  EXPECT_GE(balls.minX, 160 - 17 - 9);
  EXPECT_LE(balls.maxX, 160 + 17 + 9 + 6);
  EXPECT_GE(balls.minY, 100 - 4 - 9);
  EXPECT_LE(balls.maxY, 100 + 4 + 6);
  for (size_t i = 0; i < 150 * 320; ++i) {
    const uint8_t v = pictures[first]->pixels[i];
    ASSERT_TRUE(v == 0 || (v >= 168 && v <= 207)) << "7 x 7 balls only, not " << int{v};
  }
  // The scatter goes at the timer's 18.2 frames a second.
  for (size_t i = first + 1; i < first + 10; ++i) {
    const double frames = Frames(pictures[i]->time - pictures[i - 1]->time);
    // 70 / 18.2 = 3.85 frames, in whole frames.
    EXPECT_GE(frames, 2.99);
    EXPECT_LE(frames, 4.01);
  }
}

// 255, 253, ..., 1 a tick apart (the first is the 255 the part starts with),
// never 0, and the part ends 50 ticks after the step that follows the last.
TEST_F(TitleRunTest, MusicFadesOutIn128StepsThenWaits50Ticks) {
  std::vector<uint8_t> values;
  for (const Volume& v : volumes_) values.push_back(v.value);
  std::vector<uint8_t> expected;
  for (int v = 255; v >= 1; v -= 2) expected.push_back(static_cast<uint8_t>(v));
  ASSERT_EQ(values, expected);
  for (size_t i = 2; i < volumes_.size(); ++i) {
    EXPECT_NEAR(Frames(volumes_[i].seen - volumes_[i - 1].seen), Frames(kTick), 1.01)
        << "volume " << int{values[i]};
  }
  EXPECT_EQ(run_.masterVolume, 1);
  const VirtualTime lastStep = volumes_.back().seen;
  EXPECT_LE(run_.end - lastStep, 51 * kTick);
  EXPECT_GT(run_.end - lastStep, 51 * kTick - kMonitorFrame);
}

}  // namespace
}  // namespace kalvero::parts::title
