/*
 * Runs the whole landscape program on an emulated machine against a container written for each
 * test, and looks at what it showed, when it ended and what state it left behind. The faulty
 * containers must stop it before it changes the machine. The normal flight is compared picture by
 * picture with a reference renderer and timed against 20 frames a second. The last test looks into
 * memory after the run to find the loaded height map.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "parts/landscape/landscape.h"
#include "parts/landscape/landscape_palette.h"
#include "parts/landscape/landscape_renderer.h"
#include "platform/dos.h"
#include "platform/player/shared_block.h"
#include "platform/vga.h"
#include "tests/parts/landscape/landscape_fixture.h"
#include "tests/parts/landscape/landscape_reference.h"
#include "tests/support/part_run.h"

namespace kalvero::parts::landscape {
namespace {

using testing::EndAtSync;
using testing::kMonitorFrame;
using testing::kTicksPerSecond;
using testing::PartRun;
using testing::PartRunner;
using testing::ShownPicture;

// The pictures of the flight: the part's palette, and the top sky band.
std::vector<const ShownPicture*> FlightPictures(const PartRun& run) {
  std::vector<const ShownPicture*> pictures;
  for (const ShownPicture* p : testing::GraphicsPictures(run)) {
    // The palette alone would also let through a screen that already has these colours but no sky
    // drawn yet.
    if (p->dac == LandscapePalette() && p->pixels[0] == kSkyTop) pictures.push_back(p);
  }
  return pictures;
}

class LandscapePartTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::WriteContainer(runner_.dirs.show(), heights_); }

  // What the landscape looks like over the test map, the grid's last byte as 0.
  std::vector<uint8_t> Expected(int16_t x, int16_t y, int16_t heading, uint8_t altitude) {
    std::vector<uint8_t> grid = heights_;
    // The container holds only 65535 heights, so the one at u = 255, v = 255 is not in it. The
    // test map has 80 there, which would make the reference differ wherever that point is in view.
    grid[65535] = 0;
    return testing::ReferenceLandscape(grid, x, y, heading, altitude);
  }

  std::vector<uint8_t> heights_ = testing::TestHeights();
  PartRunner runner_{{"landscape", "KALVERO.006", &MakeProgram}};
};

// The name becomes part of the test's name, so it must be letters and digits without spaces. The
// run-time error is also the expected exit code.
struct ContainerCase {
  const char* what;
  std::optional<size_t> size;  // none: no container at all
  bool readOnly;
  uint16_t runError;
};

class LandscapeContainerTest : public LandscapePartTest,
                               public ::testing::WithParamInterface<ContainerCase> {};

TEST_P(LandscapeContainerTest, EndsWithTheRunTimeErrorBeforeTheScreenOrTheTimerChange) {
  const ContainerCase c = GetParam();
  // SetUp has already written a good container, which has to go first so that the missing case
  // really finds none.
  std::filesystem::remove(runner_.dirs.show() / "KALVERO.EXE");
  if (c.size) testing::WriteContainer(runner_.dirs.show(), heights_, *c.size);
  // The open asks for read/write access.
  if (c.readOnly) ::chmod((runner_.dirs.show() / "KALVERO.EXE").c_str(), 0444);
  // Taken once the files are ready and before the program starts, so any difference afterwards
  // comes from the run itself.
  const testing::MachineSnapshot before = testing::TakeSnapshot(runner_.pc);
  PartRun run = runner_.Run(EndAtSync(kEndSync, 1000));
  EXPECT_EQ(run.outcome.runError, c.runError);
  EXPECT_EQ(run.outcome.exitCode, c.runError);
  EXPECT_NE(run.outcome.output.find("Runtime error " + std::to_string(c.runError)),
            std::string::npos)
      << run.outcome.output;
  EXPECT_TRUE(run.outcome.vectorsLeftHooked.empty());
  EXPECT_TRUE(testing::TakeSnapshot(runner_.pc) == before);
}

// The map ends at 537089 + 65535 = 602624, so that size is just enough and one byte less makes the
// read fail. Error 2 is file not found, 5 access denied and 100 a disk read error.
INSTANTIATE_TEST_SUITE_P(Faults, LandscapeContainerTest,
                         ::testing::Values(ContainerCase{"Missing", std::nullopt, false, 2},
                                           ContainerCase{"ReadOnly", 602624, true, 5},
                                           ContainerCase{"OneByteShort", 602623, false, 100},
                                           ContainerCase{"EndsBeforeTheHeightMap", 5040, false,
                                                         100}),
                         [](const auto& test) { return std::string(test.param.what); });

TEST_F(LandscapePartTest, DescendsAt20FramesPerSecondThenFliesOnAndEndsOnSyncByte6) {
  const FarPtr biosTimer = runner_.pc.GetVector(0x08);
  // Two seconds give about 40 frames at 20 a second, enough for the 32 of the descent and the
  // first moves after it.
  constexpr int64_t kEndTick = 2 * kTicksPerSecond;
  PartRun run = runner_.Run(EndAtSync(kEndSync, kEndTick));
  EXPECT_EQ(run.outcome.exitCode, 0);
  EXPECT_FALSE(run.outcome.runError);
  EXPECT_TRUE(run.outcome.vectorsLeftHooked.empty());
  EXPECT_EQ(runner_.pc.GetVector(0x08), biosTimer);
  EXPECT_EQ(runner_.pc.pit().count(), 65536u);
  EXPECT_EQ(runner_.pc.vga().mode(), 0x13);
  // One polling-off at start-up and nothing else: the frame timer paces the
  // flight and the music goes on as it was.
  EXPECT_EQ(run.controlCodes, std::vector<uint16_t>{player::control::kPollingOff});
  EXPECT_EQ(run.masterVolume, 255);

  // Frames 32 and 33 are alike: the frame that leaves the descent moves nothing.
  const auto pictures = FlightPictures(run);
  ASSERT_GE(pictures.size(), 34u);
  for (size_t k = 0; k < 32; ++k) {
    const auto altitude = static_cast<uint8_t>(255 - 5 * k);
    ASSERT_EQ(pictures[k]->pixels, Expected(0, 0, 0, altitude)) << "frame " << k + 1;
  }
  // Frame 33 looks like frame 32 and adds no picture, so index 32 is frame 34, after one move of 5
  // along heading 0, and index 33 is frame 35.
  EXPECT_EQ(pictures[32]->pixels, Expected(0, 5, 0, 100));
  EXPECT_EQ(pictures[33]->pixels, Expected(0, 10, 0, 100));

  for (size_t k = 0; k < 32; ++k) {
    // Each due time is counted from the first picture, not from the one before, so a small error
    // in the pace cannot add up unnoticed. Picture 31 is due 1.55 seconds after the first.
    const VirtualTime due = pictures[0]->time + static_cast<VirtualTime>(k) * kSecond / 20;
    EXPECT_LE(std::llabs(pictures[k]->time - due), kMonitorFrame) << "frame " << k + 1;
  }
  const VirtualTime syncTime = kEndTick * kSecond / kTicksPerSecond;
  EXPECT_GT(run.end, syncTime);
  // The flight may finish the frame it is in when the sync arrives, hence one frame of 1/20 second
  // and a monitor frame of slack.
  EXPECT_LE(run.end, syncTime + kSecond / 20 + kMonitorFrame);
  // The last picture stays on the screen.
  EXPECT_EQ(runner_.pc.lastFrame().pixels, run.shown.back().pixels);
}

TEST_F(LandscapePartTest, TheGridsLastByteReadsZero) {
  // Memory as a previous program might have left it.
  Machine& pc = runner_.pc;
  // Filling the arena with 0xFF first means that a zero found later was put there during the run
  // and was not there by chance. A step of 0x1000 segments is 64 KB, the size of one fill.
  for (uint32_t seg = Dos::kArenaStart; seg < Dos::kArenaEnd; seg += 0x1000)
    pc.memory().Fill({static_cast<uint16_t>(seg), 0}, 0xFF, 0x10000);
  PartRun run = runner_.Run(EndAtSync(kEndSync, 1));
  ASSERT_EQ(run.outcome.exitCode, 0);

  // The blocks are not freed by the part, and DOS leaves their contents.
  std::optional<uint16_t> grid;
  // DOS blocks start on paragraph boundaries, so every segment is tried at offset 0. The first map
  // row of 256 heights serves as the mark to look for, and the upper limit keeps the 64 KB read
  // below inside the arena.
  for (uint32_t seg = Dos::kArenaStart; seg + 0x1000 <= Dos::kArenaEnd && !grid; ++seg) {
    std::vector<uint8_t> head(256);
    pc.memory().ReadBlock({static_cast<uint16_t>(seg), 0}, head.data(), head.size());
    if (std::equal(head.begin(), head.end(), heights_.begin())) grid = static_cast<uint16_t>(seg);
  }
  ASSERT_TRUE(grid) << "height map not found";
  std::vector<uint8_t> loaded(65536);
  pc.memory().ReadBlock({*grid, 0}, loaded.data(), loaded.size());
  // The last height is left out because it is not in the file; the byte in its place is checked on
  // its own.
  EXPECT_TRUE(std::equal(heights_.begin(), heights_.begin() + 65535, loaded.begin()));
  EXPECT_EQ(loaded[65535], 0);
}

}  // namespace
}  // namespace kalvero::parts::landscape
