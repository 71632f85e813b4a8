/*
 * Runs the whole morph part on an emulated machine, from a container built by the fixture, and
 * judges it by what comes out. The picture test compares the morph frames the monitor showed with
 * a separately computed reference; the fade test follows the player's volume and tick count,
 * sampled by a frame listener while RunWithPlayer is running. The container tests cut or remove
 * the file before the run and expect a run-time error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "parts/morph/morph.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/player/shared_block.h"
#include "platform/vga.h"
#include "runtime/player/player_link.h"
#include "tests/parts/morph/morph_fixture.h"
#include "tests/parts/morph/morph_reference.h"
#include "tests/support/part_run.h"

namespace kalvero::parts::morph {
namespace {

using testing::kMonitorFrame;
using testing::kTicksPerSecond;
using testing::PartRun;
using testing::PartRunner;
using testing::ShownPicture;

// The player's volume and tick count as the monitor's frames found them.
struct VolumeSample {
  VirtualTime time;
  uint8_t volume;
  int32_t ticks;
};

class MorphPartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteMorphContainer(runner_.dirs.show());
    Machine& pc = runner_.pc;
    pc.AddFrameListener([this, &pc](const Frame& frame) {
      if (!watching_) return;
      // Frames shown before the player is found give no sample; detection is tried again at the
      // next one.
      if (!link_.PlayerPresent() && !link_.PlayerDetect()) return;
      const FarPtr block = link_.PlayerBlock();
      samples_.push_back(
          {frame.time, pc.memory().Read8(block + player::block::kMasterVolume),
           static_cast<int32_t>(pc.memory().Read32(block + player::block::kTickCounter))});
    });
  }

  PartRun RunWithPlayer() {
    watching_ = true;
    PartRun run = runner_.Run(player::PlayerScript{});
    watching_ = false;
    return run;
  }

  // Declared ahead of link_, which is built from this runner's machine.
  PartRunner runner_{{"morph", "KALVERO.007", &MakeProgram}};
  runtime::PlayerLink link_{runner_.pc};
  bool watching_ = false;
  std::vector<VolumeSample> samples_;
};

// A size of 0 stands for no file at all; `what` becomes part of the test's name.
struct ContainerCase {
  const char* what;
  size_t size;
  uint16_t runError;
};

class MorphContainerTest : public MorphPartTest,
                           public ::testing::WithParamInterface<ContainerCase> {};

TEST_P(MorphContainerTest, EndsWithTheRunTimeError) {
  const ContainerCase c = GetParam();
  std::filesystem::remove(runner_.dirs.show() / "KALVERO.EXE");
  if (c.size) {
    testing::WriteMorphContainer(runner_.dirs.show(), testing::MorphStartMesh(),
                                 testing::MorphEndMesh(), c.size);
  }
  PartRun run = runner_.Run(player::PlayerScript{});
  EXPECT_EQ(run.outcome.runError, c.runError);
  EXPECT_NE(run.outcome.output.find("Runtime error " + std::to_string(c.runError)),
            std::string::npos)
      << run.outcome.output;
  EXPECT_TRUE(run.outcome.vectorsLeftHooked.empty());
}

// The end mesh is 16 + 2 + 20 * 4 = 98 bytes, and 657857 + 98 is the full size. Cut after 17
// bytes, it still has its signature and row count but no column count.
INSTANTIATE_TEST_SUITE_P(Faults, MorphContainerTest,
                         ::testing::Values(ContainerCase{"Missing", 0, 2},
                                           // The end mesh stops one byte into its last point.
                                           ContainerCase{"EndMeshCut",
                                                         testing::kMorphContainerSize - 3, 100},
                                           ContainerCase{"EndMeshHeaderOnly", 657857 + 17, 100}),
                         [](const auto& test) { return std::string(test.param.what); });

TEST_F(MorphPartTest, FourRunsOfThirtyFramesEachEndOnTheExactPicture) {
  PartRun run = RunWithPlayer();
  ASSERT_EQ(run.outcome.exitCode, 0);
  EXPECT_FALSE(run.outcome.runError);
  EXPECT_TRUE(run.outcome.vectorsLeftHooked.empty());
  EXPECT_EQ(runner_.pc.vga().mode(), 0x13);

  const artwork::Picture first = testing::MorphStartPicture();
  const artwork::Picture second = testing::MorphEndPicture();
  const testing::MorphReference reference(testing::MorphStartMesh(), testing::MorphEndMesh(), first,
                                          second);
  using testing::MorphReference;
  const std::vector<uint8_t> startStrip = MorphReference::Strip(reference.startTexture);
  const std::vector<uint8_t> endStrip = MorphReference::Strip(reference.endTexture);

  // The set-up is done before the monitor's first frame: what it shows first
  // is the first morph frame.
  const auto pictures = testing::GraphicsPictures(run);
  auto strip = [](const ShownPicture& p) { return MorphReference::Strip(p.pixels); };
  const std::vector<uint8_t> firstStrip = reference.StripAfter(1);
  const auto found = std::find_if(pictures.begin(), pictures.end(),
                                  [&](const ShownPicture* p) { return strip(*p) == firstStrip; });
  ASSERT_NE(found, pictures.end());
  const auto first_frame = found - pictures.begin();
  ASSERT_EQ(pictures.size() - static_cast<size_t>(first_frame), 120u)
      << "one picture a frame, and none during the fade";

  for (int f = 0; f < 120; ++f) {
    // Odd runs go forward, even ones back. Frame 29 is j = 30 of run 1 with 30 steps; frame 30 is
    // j = 1 of run 2 with 29; frame 59 comes down to 0.
    const int runIndex = f / 30, j = f % 30 + 1;
    const bool forward = runIndex % 2 == 0;
    const int steps = forward ? j : 30 - j;
    SCOPED_TRACE("run " + std::to_string(runIndex + 1) + " frame " + std::to_string(j));
    const ShownPicture& shown = *pictures[static_cast<size_t>(first_frame + f)];
    // Paced by the retrace: one monitor frame each.
    if (f > 0) {
      // Frame starts fall on whole nanoseconds.
      const VirtualTime gap = shown.time - pictures[static_cast<size_t>(first_frame + f - 1)]->time;
      EXPECT_LE(std::llabs(gap - kMonitorFrame), 1);
    }
    if (j < 30) {
      ASSERT_EQ(strip(shown), reference.StripAfter(steps));
    } else {
      // The last frame of a run must be the exact picture, which stepping alone would miss: a
      // point that has to move 589 goes 589 / 30 = 19 a frame, 570 in thirty, and ends 19 short.
      ASSERT_EQ(strip(shown), forward ? endStrip : startStrip);
    }
    // The palette has no such exact last frame: after 30 steps it is still compared with the
    // stepped values.
    const std::vector<uint8_t> palette = reference.PaletteAfter(steps);
    ASSERT_TRUE(std::equal(palette.begin(), palette.end(), shown.dac.begin()));
    // Entry 225 black; the surroundings' 226..255 as the start picture set them.
    EXPECT_EQ(shown.dac[3 * 225] | shown.dac[3 * 225 + 1] | shown.dac[3 * 225 + 2], 0);
    EXPECT_TRUE(std::equal(shown.dac.begin() + 3 * 226, shown.dac.end(),
                           reference.startPalette.begin() + 3 * 226));
    for (int y = 0; y < 200; ++y) {
      for (int x = 92; x < 320; ++x) {
        const auto at = static_cast<size_t>(320 * y + x);
        // Outside the strip the end picture's pixels stand from the first morph frame on, in the
        // backward runs too.
        ASSERT_EQ(shown.pixels[at], second.pixels[at]) << x << "," << y;
      }
    }
  }
}

TEST_F(MorphPartTest, TheMusicFadesByTwoATickThenFiftyTicksPass) {
  PartRun run = RunWithPlayer();
  ASSERT_EQ(run.outcome.exitCode, 0);
  EXPECT_EQ(run.masterVolume, 1);
  // The volumes the fade sets, each first seen one tick after the one before.
  std::vector<VolumeSample> firsts;
  for (const VolumeSample& s : samples_) {
    if (firsts.empty() || s.volume != firsts.back().volume) firsts.push_back(s);
  }
  // From 255 down to 1 by twos is 127 steps, which makes 128 volumes; one that no frame caught
  // would lower the count.
  ASSERT_EQ(firsts.size(), 128u);
  for (size_t k = 0; k < firsts.size(); ++k) {
    EXPECT_EQ(firsts[k].volume, 255 - 2 * k);
    // The step from 255 to 253 is left out: 255 was first seen long before the fade began, so its
    // tick count says nothing about the pace.
    if (k >= 2) {
      EXPECT_EQ(firsts[k].ticks, firsts[k - 1].ticks + 1) << "volume " << 255 - 2 * k;
    }
  }
  // Volume 1 holds one tick, then the part waits 50 more.
  const VirtualTime tick = kSecond / kTicksPerSecond;
  // A volume is noticed at the first frame after it was set, up to one monitor frame late, so the
  // measured wait can be that much shorter than 51 ticks but not longer.
  EXPECT_GT(run.end - firsts.back().time, 51 * tick - kMonitorFrame);
  EXPECT_LE(run.end - firsts.back().time, 51 * tick);
}

}  // namespace
}  // namespace kalvero::parts::morph
