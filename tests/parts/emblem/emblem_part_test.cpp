#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "parts/emblem/emblem.h"
#include "parts/emblem/emblem_scene.h"
#include "platform/dos.h"
#include "platform/pit.h"
#include "platform/player/shared_block.h"
#include "platform/vga.h"
#include "tests/parts/emblem/emblem_fixture.h"
#include "tests/support/part_run.h"

namespace kalvero::parts::emblem {
namespace {

using player::ScriptEvent;
using testing::kMonitorFrame;
using testing::kTicksPerSecond;
using testing::PartRun;
using testing::PartRunner;
using testing::ShownPicture;

constexpr VirtualTime kTimerTick = 65536 * kSecond / 1193180;

// Sync byte 5 is left at 2 by the music before; the part clears it, and the
// player sets it to 1 and then 2 at the given ticks.
player::PlayerScript TwoScenes(int64_t first, int64_t second) {
  player::PlayerScript script;
  script.events.push_back({ScriptEvent::Target::kSyncByte, kEmblemSync, 2, 0});
  script.events.push_back({ScriptEvent::Target::kSyncByte, kEmblemSync, 1, first});
  script.events.push_back({ScriptEvent::Target::kSyncByte, kEmblemSync, 2, second});
  return script;
}

VirtualTime TickTime(int64_t tick) {
  return tick * kSecond / kTicksPerSecond;
}

// Runs of pictures one monitor frame apart, ten or more long: the scenes,
// which draw one frame per retrace.  The bursts wait for the timer between
// frames.
struct PictureRun {
  size_t first, last;  // indices into the pictures
};
std::vector<PictureRun> SceneRuns(const std::vector<const ShownPicture*>& pictures) {
  std::vector<PictureRun> runs;
  size_t begin = 0;
  for (size_t i = 1; i <= pictures.size(); ++i) {
    const bool next = i < pictures.size() && pictures[i]->time - pictures[i - 1]->time <=
                                                 kMonitorFrame + kMonitorFrame / 4;
    if (next) continue;
    if (i - begin >= 10) runs.push_back({begin, i - 1});
    begin = i;
  }
  return runs;
}

class EmblemPartTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::WriteEmblemContainer(runner_.dirs.show()); }
  PartRunner runner_{{"emblem", "KALVERO.005", &MakeProgram}};
};

TEST_F(EmblemPartTest, AMissingContainerEndsWithItsDosErrorAndTheTimerUntouched) {
  std::filesystem::remove(runner_.dirs.show() / "KALVERO.EXE");
  const FarPtr biosTimer = runner_.pc.GetVector(0x08);
  PartRun run = runner_.Run(TwoScenes(50, 100));
  EXPECT_EQ(run.outcome.runError, 2);
  EXPECT_TRUE(run.outcome.vectorsLeftHooked.empty());
  EXPECT_EQ(runner_.pc.GetVector(0x08), biosTimer);
}

TEST_F(EmblemPartTest, TwoScenesEachEndingOnSyncByte5WithTheBurstsBetweenAndAfter) {
  const FarPtr biosTimer = runner_.pc.GetVector(0x08);
  PartRun run = runner_.Run(TwoScenes(50, 150));
  EXPECT_EQ(run.outcome.exitCode, 0);
  EXPECT_FALSE(run.outcome.runError);
  EXPECT_TRUE(run.outcome.vectorsLeftHooked.empty());
  EXPECT_EQ(runner_.pc.dos().lastReport().blocksFreed, 2)
      << "only the environment and the image are left for DOS to free";
  EXPECT_EQ(runner_.pc.GetVector(0x08), biosTimer);
  EXPECT_EQ(runner_.pc.pit().count(), 65536u);
  EXPECT_EQ(run.controlCodes, std::vector<uint16_t>{player::control::kPollingOff});
  EXPECT_EQ(run.masterVolume, 255);
  // The mode is left as it is: unchained, 80 bytes a row.
  EXPECT_EQ(runner_.pc.vga().sequencer(4) & 0x08, 0);
  EXPECT_EQ(runner_.pc.vga().crtc(0x13), 40);

  const std::vector<const ShownPicture*> pictures = testing::GraphicsPictures(run);
  ASSERT_EQ(run.picturesDropped, 0u);
  const std::vector<PictureRun> scenes = SceneRuns(pictures);
  ASSERT_EQ(scenes.size(), 2u);
  const ShownPicture& firstFrame = *pictures[scenes[0].first];
  // The picture's palette in 0..63 and the red ramps above it.
  for (int e = 0; e < 64; ++e) {
    const auto want = testing::BackgroundColour(e);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(firstFrame.dac[static_cast<size_t>(3 * e + k)], want[static_cast<size_t>(k)])
          << "entry " << e;
    }
  }
  EXPECT_EQ(firstFrame.dac[3 * 128], 20);
  EXPECT_EQ(firstFrame.dac[3 * 171], 63);
  // Around the emblem, the background.
  EXPECT_EQ(firstFrame.pixels[5 * 320 + 5], testing::BackgroundPixel(5, 5));
  EXPECT_EQ(firstFrame.pixels[190 * 320 + 300], testing::BackgroundPixel(300, 190));

  // Scene 1 shows a frame at every retrace until the frame after the sync.
  const VirtualTime firstSync = TickTime(50), secondSync = TickTime(150);
  EXPECT_LT(firstFrame.time, 20 * kMillisecond);
  EXPECT_GT(pictures[scenes[0].last]->time, firstSync - kMonitorFrame);
  EXPECT_LE(pictures[scenes[0].last]->time, firstSync + 2 * kMonitorFrame);
  // Then the 18 burst frames at the timer's pace, each a page flip between
  // the scenes; the last may show one retrace before scene 2's first frame
  // and then counts with the scene.
  int flips = 0;
  for (size_t i = scenes[0].last + 1; i < scenes[1].first; ++i) {
    if (pictures[i]->latchedStart != pictures[i - 1]->latchedStart) ++flips;
  }
  EXPECT_GE(flips, 17);
  EXPECT_LE(flips, 18);
  const VirtualTime between = pictures[scenes[1].first]->time - pictures[scenes[0].last]->time;
  EXPECT_GE(between, 15 * kTimerTick);
  EXPECT_LE(between, 20 * kTimerTick);
  // Scene 2 up to the second sync, then the final burst until the pieces are off.
  EXPECT_GT(pictures[scenes[1].last]->time, secondSync - kMonitorFrame);
  EXPECT_LE(pictures[scenes[1].last]->time, secondSync + 2 * kMonitorFrame);
  EXPECT_GT(run.end, secondSync + 10 * kTimerTick);
  EXPECT_LT(run.end, secondSync + 5 * kSecond);

  // A page on display is never drawn on, but where a scene starts on page 0
  // while the burst before it shows that page.
  for (size_t i = 1; i < pictures.size(); ++i) {
    if (pictures[i]->latchedStart != pictures[i - 1]->latchedStart) continue;
    EXPECT_TRUE(i == scenes[1].first || i == scenes[1].first + 1)
        << "the picture at " << pictures[i]->time / kMillisecond
        << " ms changed on the page on display";
  }
}

TEST_F(EmblemPartTest, TwoRunsShowTheSameFrames) {
  PartRun first = runner_.Run(TwoScenes(20, 60));
  PartRunner again{{"emblem", "KALVERO.005", &MakeProgram}};
  testing::WriteEmblemContainer(again.dirs.show());
  PartRun second = again.Run(TwoScenes(20, 60));
  ASSERT_EQ(first.shown.size(), second.shown.size());
  for (size_t i = 0; i < first.shown.size(); ++i) {
    EXPECT_EQ(first.shown[i].time, second.shown[i].time) << "picture " << i;
    EXPECT_TRUE(first.shown[i].pixels == second.shown[i].pixels) << "picture " << i;
  }
  EXPECT_EQ(first.end, second.end);
}

}  // namespace
}  // namespace kalvero::parts::emblem
