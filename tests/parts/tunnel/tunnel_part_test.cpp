#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "parts/tunnel/tunnel.h"
#include "platform/machine.h"
#include "platform/player/shared_block.h"
#include "platform/vga.h"
#include "tests/parts/tunnel/tunnel_reference.h"
#include "tests/support/part_run.h"

namespace kalvero::parts::tunnel {
namespace {

using testing::EndAtSync;
using testing::kMonitorFrame;
using testing::kTicksPerSecond;
using testing::PartRun;
using testing::PartRunner;
using testing::ShownPicture;
using testing::TunnelReference;

constexpr VirtualTime kFramePeriod = kSecond / 20;

// The pictures of the unchained screen, from the first one the part showed
// with the page at 32000 on: each is one flip, from the second on.
std::vector<const ShownPicture*> FlipsFromTheSecond(const PartRun& run) {
  std::vector<const ShownPicture*> flips;
  for (const ShownPicture* p : testing::GraphicsPictures(run)) {
    if (flips.empty() && p->latchedStart != kSecondPage) continue;
    flips.push_back(p);
  }
  return flips;
}

// The reference's page pictures after frames 1, 2, ...
std::vector<std::vector<uint8_t>> ReferencePages(TunnelReference& reference, size_t frames) {
  std::vector<std::vector<uint8_t>> pages;
  for (size_t k = 0; k < frames; ++k) {
    reference.Frame();
    pages.push_back(reference.memory.Page(reference.drawPage));
  }
  return pages;
}

std::string FirstDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
  for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
    if (got[i] != want[i]) {
      return "x " + std::to_string(i % 320) + " y " + std::to_string(i / 320) + ": " +
             std::to_string(got[i]) + " instead of " + std::to_string(want[i]);
    }
  }
  return got.size() == want.size() ? "" : "sizes differ";
}

class TunnelPartTest : public ::testing::Test {
 protected:
  // As the cube part leaves the screen in the show.
  void SetUp() override { runner_.StartInMode13(); }
  PartRunner runner_{{"tunnel", "KALVERO.003", &MakeProgram}};
};

TEST_F(TunnelPartTest, EveryFrameIsTheReferencePictureAt20FramesPerSecond) {
  // Long enough for the centre path to go all the way round once.
  PartRun run = runner_.Run(EndAtSync(kEndSync, 4 * kTicksPerSecond + 10));
  ASSERT_EQ(run.outcome.exitCode, 0);
  EXPECT_TRUE(run.outcome.vectorsLeftHooked.empty());
  EXPECT_EQ(run.controlCodes, std::vector<uint16_t>{player::control::kPollingOff});
  EXPECT_EQ(run.masterVolume, 255);

  const auto flips = FlipsFromTheSecond(run);
  ASSERT_GT(flips.size(), 70u);
  TunnelReference reference;
  const auto pages = ReferencePages(reference, flips.size());
  for (size_t j = 0; j < flips.size(); ++j) {
    // Flip j + 2 shows the page frame j + 1 drew, the pages taking turns.
    SCOPED_TRACE("flip " + std::to_string(j + 2));
    EXPECT_EQ(flips[j]->latchedStart, j % 2 == 0 ? kSecondPage : kFirstPage);
    ASSERT_EQ(FirstDifference(flips[j]->pixels, pages[j]), "");
    const VirtualTime due = flips[0]->time + static_cast<VirtualTime>(j) * kFramePeriod;
    EXPECT_LE(std::llabs(flips[j]->time - due), kMonitorFrame);
  }
  // The frames compared took the near ring off every edge of the screen.
  EXPECT_LT(reference.minX, 0);
  EXPECT_GT(reference.maxX, 319);
  EXPECT_LT(reference.minY, 0);
  EXPECT_GT(reference.maxY, 199);
}

TEST_F(TunnelPartTest, TheFirstFrameShowsTheClearedPage0) {
  PartRun run = runner_.Run(EndAtSync(kEndSync, kTicksPerSecond));
  ASSERT_EQ(run.outcome.exitCode, 0);
  const auto pictures = testing::GraphicsPictures(run);
  const ShownPicture* lastBefore = nullptr;
  const ShownPicture* firstTunnel = nullptr;
  for (const ShownPicture* p : pictures) {
    if (p->latchedStart == kSecondPage) {
      firstTunnel = p;
      break;
    }
    lastBefore = p;
  }
  ASSERT_NE(lastBefore, nullptr);
  ASSERT_NE(firstTunnel, nullptr);
  EXPECT_EQ(lastBefore->latchedStart, kFirstPage);
  EXPECT_EQ(lastBefore->pixels, std::vector<uint8_t>(64000, 0));
  // Shown for the whole first frame: one tick of the frame timer.
  EXPECT_GE(firstTunnel->time - lastBefore->time, kFramePeriod - kMonitorFrame);
}

TEST_F(TunnelPartTest, SyncByteSetMidFrameEndsTheLoopAfterThatFrameIsDrawn) {
  // Tick 61 of the player, 1.22 s: 20 ms after a frame began its wait.
  constexpr int64_t kSyncTick = 61;
  PartRun run = runner_.Run(EndAtSync(kEndSync, kSyncTick));
  ASSERT_EQ(run.outcome.exitCode, 0);
  const auto flips = FlipsFromTheSecond(run);
  ASSERT_FALSE(flips.empty());

  // Frames 1 .. flips + 1 were drawn; the last is in VGA memory, in the page
  // not shown, rows off the screen included.
  TunnelReference reference;
  ReferencePages(reference, flips.size() + 1);
  const testing::UnchainedMemory memory = testing::ReadUnchainedMemory(runner_.pc);
  for (int p = 0; p < 4; ++p) {
    ASSERT_TRUE(memory.planes[static_cast<size_t>(p)] ==
                reference.memory.planes[static_cast<size_t>(p)])
        << "plane " << p;
  }
  EXPECT_NE(runner_.pc.vga().latchedStart(), reference.drawPage);
  const VirtualTime syncTime = kSyncTick * kSecond / kTicksPerSecond;
  EXPECT_GT(run.end, syncTime);
  EXPECT_LE(run.end, syncTime + kFramePeriod);
}

TEST_F(TunnelPartTest, LeavesTheUnchainedModeWithItsRedsAndPutsTheTimerBack) {
  const FarPtr biosTimer = runner_.pc.GetVector(0x08);
  PartRun run = runner_.Run(EndAtSync(kEndSync, kTicksPerSecond / 2));
  ASSERT_EQ(run.outcome.exitCode, 0);
  Machine& pc = runner_.pc;
  EXPECT_EQ(pc.GetVector(0x08), biosTimer);
  EXPECT_EQ(pc.pit().count(), 65536u);
  EXPECT_EQ(pc.vga().mode(), 0x13);  // no BIOS mode set
  EXPECT_EQ(pc.vga().sequencer(4), 0x06);
  EXPECT_EQ(pc.vga().crtc(0x14), 0x00);
  EXPECT_EQ(pc.vga().crtc(0x17), 0xE3);
  EXPECT_EQ(pc.vga().crtc(0x13), 40);

  // Colour 38 outside, 39 (near band) to 47 (far band).
  const int reds[] = {44, 41, 38, 34, 31, 28, 25, 22, 19, 16};
  const auto& dac = pc.vga().dac();
  for (int i = 0; i < 10; ++i) {
    const size_t e = static_cast<size_t>(38 + i);
    EXPECT_EQ(dac[3 * e], reds[i]) << "entry " << e;
    EXPECT_EQ(dac[3 * e + 1], 0) << "entry " << e;
    EXPECT_EQ(dac[3 * e + 2], 0) << "entry " << e;
  }
}

}  // namespace
}  // namespace kalvero::parts::tunnel
