#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "parts/cube/cube.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/player/shared_block.h"
#include "platform/vga.h"
#include "runtime/player/player_link.h"
#include "tests/parts/cube/cube_fixture.h"
#include "tests/parts/cube/cube_reference.h"
#include "tests/support/part_run.h"

namespace kalvero::parts::cube {
namespace {

using testing::PartRun;
using testing::PartRunner;

// What the part showed, frame by frame.  Each frame waits for one tick of the
// part's timer, and the handler calls INT 1Ch on it: hooked there, a tick k
// sees frame k - 1 on the screen and its palette in the DAC, and sets sync
// byte 2 for frame k.
struct FrameWatch {
  std::function<uint8_t(int)> sync;
  std::set<int> keep;  // frames whose pictures to keep
  int ticks = 0;
  std::vector<std::array<uint8_t, 768>> dacAfter{{}};  // [k]: after frame k's row
  std::map<int, std::vector<uint8_t>> pictures;
  uint8_t positionArg1 = 0, positionArg2 = 0;
};

class CubePartTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::WriteCubeContainer(runner_.dirs.show()); }

  PartRun RunWatched(FrameWatch& watch) {
    Machine& pc = runner_.pc;
    runner_.StartInMode13();
    const FarPtr biosTimer = pc.GetVector(0x08);
    const FarPtr oldUserTick = pc.GetVector(0x1C);
    runtime::PlayerLink link(pc);
    // 801 frames at the BIOS rate: 44 seconds.
    runner_.timeLimit = 60 * kSecond;
    const FarPtr hook = pc.RegisterCallback("test user tick", [&](Registers&, auto) {
      if (pc.GetVector(0x08) == biosTimer) return;  // not the part's timer yet
      if (!link.PlayerPresent()) {
        link.PlayerDetect();
        watch.positionArg1 = pc.memory().Read8(link.PlayerBlock() + player::block::kPositionArg1);
        watch.positionArg2 = pc.memory().Read8(link.PlayerBlock() + player::block::kPositionArg2);
      }
      const int shown = watch.ticks++;
      if (shown > 0) watch.dacAfter.push_back(pc.vga().dac());
      if (watch.keep.contains(shown)) {
        std::vector<uint8_t> picture(64000);
        pc.memory().ReadBlock({0xA000, 0}, picture.data(), picture.size());
        watch.pictures[shown] = std::move(picture);
      }
      link.PlayerSetSync(kCubeSync, watch.sync(watch.ticks));
    });
    pc.SetVector(0x1C, hook);
    PartRun run = runner_.Run(player::PlayerScript{});
    pc.SetVector(0x1C, oldUserTick);
    pc.UnregisterCallback(hook);
    // The last frame stays on the screen with its palette.
    watch.dacAfter.push_back(pc.vga().dac());
    std::vector<uint8_t> last(64000);
    pc.memory().ReadBlock({0xA000, 0}, last.data(), last.size());
    watch.pictures[watch.ticks] = std::move(last);
    return run;
  }

  PartRunner runner_{{"cube", "KALVERO.002", &MakeProgram}};
};

TEST_F(CubePartTest, AMissingContainerEndsWithItsRunTimeErrorAndTheTimerUntouched) {
  std::filesystem::remove(runner_.dirs.show() / "KALVERO.EXE");
  const FarPtr biosTimer = runner_.pc.GetVector(0x08);
  PartRun run = runner_.Run(player::PlayerScript{});
  EXPECT_EQ(run.outcome.runError, 2);
  EXPECT_TRUE(run.outcome.vectorsLeftHooked.empty());
  EXPECT_EQ(runner_.pc.GetVector(0x08), biosTimer);
}

// Sync byte 2 is 1 from the first frame, 0 for ten frames of the tumble, 2
// before the tumble ends and 3 from frame 800: 637 frames of approach, 111
// of tumble, one of spin, 51 receding and the end frame.
uint8_t SyncWithAGap(int frame) {
  constexpr int kTumble = 638;
  if (frame >= kTumble + 12 && frame < kTumble + 22) return 0;
  return frame < kTumble + 50 ? 1 : frame < 800 ? 2 : 3;
}

TEST_F(CubePartTest, FliesTheScriptFadesThirtyStepsAndEndsOnItsSyncByte) {
  FrameWatch watch;
  watch.sync = SyncWithAGap;
  const FarPtr biosTimer = runner_.pc.GetVector(0x08);
  PartRun run = RunWatched(watch);
  EXPECT_EQ(run.outcome.exitCode, 0);
  EXPECT_FALSE(run.outcome.runError);
  EXPECT_TRUE(run.outcome.vectorsLeftHooked.empty());
  EXPECT_EQ(runner_.pc.GetVector(0x08), biosTimer);
  EXPECT_EQ(runner_.pc.pit().count(), 65536u);
  EXPECT_EQ(runner_.pc.vga().mode(), 0x13);
  EXPECT_EQ(run.masterVolume, 255);
  // Song position 1, 1 and the module restarted before the frames.
  EXPECT_EQ(watch.positionArg1, 1);
  EXPECT_EQ(watch.positionArg2, 1);
  ASSERT_GE(run.controlCodes.size(), 2u);
  EXPECT_EQ(run.controlCodes[0], player::control::kPollingOff);
  EXPECT_EQ(run.controlCodes[1], player::control::kModuleStart);

  EXPECT_EQ(watch.ticks, 801);  // one tick a frame, and the timer gone after the last

  // Entry 0 shows colour 0 of both pictures: its green goes from 0 toward 63
  // by 537 / 256 on each counted frame and stops after 30 steps at 62.
  // Entry 210 (colour 14, 0) falls from red 56 to exactly 0.
  testing::ReferenceScript reference;
  ASSERT_EQ(watch.dacAfter.size(), 802u);
  for (int frame = 1; frame <= 801; ++frame) {
    reference.Row(SyncWithAGap(frame));
    const int steps = std::min(reference.countedFrames, 30);
    const auto& dac = watch.dacAfter[static_cast<size_t>(frame)];
    ASSERT_EQ(dac[1], steps * 537 >> 8) << "frame " << frame;
    ASSERT_EQ(dac[3 * 210], (56 * 256 - steps * 477) >> 8) << "frame " << frame;
  }
  EXPECT_EQ(watch.dacAfter.back()[1], 62);
  EXPECT_EQ(watch.dacAfter.back()[3 * 210], 0);
  EXPECT_EQ(reference.countedFrames, 100);
}

TEST_F(CubePartTest, FramesAreTheVisibleFacesDrawnWhole) {
  // Frame 291 pitches the cube: two faces show.  Frame 600 is at the nearest
  // distance, its lower corners below the screen.  The last frame is the
  // cube far off.
  FrameWatch watch;
  watch.sync = SyncWithAGap;
  watch.keep = {291, 600};
  RunWatched(watch);
  const std::vector<uint8_t> texture = testing::MergedCubeTexture();
  testing::ReferenceScript reference;
  std::map<int, testing::CubePose> poses;
  for (int frame = 1; frame <= 801; ++frame) {
    poses[frame] = reference.pose;  // drawn before the frame's row
    reference.Row(SyncWithAGap(frame));
  }
  ASSERT_EQ(testing::ReferenceVisibleFaces(testing::ReferenceCorners(poses[291])).size(), 2u);
  const auto nearest = testing::ReferenceCorners(poses[600]);
  ASSERT_EQ(poses[600].tz, -50);
  ASSERT_TRUE(std::any_of(nearest.begin(), nearest.end(), [](auto p) { return p.y >= 200; }));
  EXPECT_EQ(poses[801].tz, -700);
  for (int frame : {291, 600, 801}) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    ASSERT_TRUE(watch.pictures.contains(frame));
    const std::vector<uint8_t>& got = watch.pictures[frame];
    const std::vector<uint8_t> want = testing::ReferenceCubeFrame(poses[frame], texture);
    int drawn = 0;
    for (size_t at = 0; at < want.size(); ++at) {
      ASSERT_EQ(got[at], want[at]) << "at " << at % 320 << "," << at / 320;
      drawn += want[at] != 0;
    }
    EXPECT_GT(drawn, 50);
  }
}

}  // namespace
}  // namespace kalvero::parts::cube
