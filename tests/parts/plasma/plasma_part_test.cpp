#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "parts/plasma/plasma.h"
#include "platform/machine.h"
#include "platform/player/shared_block.h"
#include "platform/ports.h"
#include "platform/vga.h"
#include "tests/parts/plasma/plasma_reference.h"
#include "tests/support/part_run.h"

namespace kalvero::parts::plasma {
namespace {

using testing::EndAtSync;
using testing::kMonitorFrame;
using testing::kTicksPerSecond;
using testing::PartRun;
using testing::PartRunner;
using testing::ShownPicture;

// The pictures scanned out with each change of the start address.
std::vector<const ShownPicture*> Flips(const PartRun& run) {
  std::vector<const ShownPicture*> flips;
  uint16_t last = 0;
  for (const ShownPicture* p : testing::GraphicsPictures(run)) {
    if (p->latchedStart != last) flips.push_back(p);
    last = p->latchedStart;
  }
  return flips;
}

class PlasmaPartTest : public ::testing::Test {
 protected:
  PartRunner runner_{{"plasma", "KALVERO.004", &MakeProgram}};
};

TEST_F(PlasmaPartTest, SyncByteSetBeforeTheLoopGivesExactlyOneFrame) {
  // The second polling-off call comes right before the timer and the loop.
  runner_.SetSyncOnPollingOff(2, kEndSync, 1);
  PartRun run = runner_.Run(player::PlayerScript{});
  EXPECT_EQ(run.outcome.exitCode, 0);
  EXPECT_TRUE(run.outcome.vectorsLeftHooked.empty());

  const auto flips = Flips(run);
  ASSERT_EQ(flips.size(), 1u);
  EXPECT_EQ(flips[0]->latchedStart, 8000);

  // Drawn into the half at 32000; the half at 0 is still cleared.
  std::array<int, 8> angles{};
  for (size_t k = 0; k < 8; ++k)
    angles[k] = PlasmaFrames::kInitialAngles[k] + PlasmaFrames::kSpeeds[k];
  const std::vector<uint8_t> cells = testing::ReferenceCells(angles);
  Machine& pc = runner_.pc;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 320; ++x) {
      const auto lower = static_cast<uint16_t>(y * 320 + x);
      ASSERT_EQ(pc.vga().plane(lower & 3, lower & 0xFFFC), 0) << "lower half " << x << ", " << y;
    }
  }
  // Each row of the half fills four scan lines: two rows of the monitor's picture.
  const ShownPicture& shown = run.shown.back();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(shown.pixels[static_cast<size_t>(y * 320 + x)],
                cells[static_cast<size_t>((y / 2) * 160 + x / 2)])
          << "shown at " << x << ", " << y;
    }
  }
}

TEST_F(PlasmaPartTest, SetsTheMaximumScanLineAndThePaletteAndPutsTheTimerBack) {
  const FarPtr biosTimer = runner_.pc.GetVector(0x08);
  runner_.SetSyncOnPollingOff(2, kEndSync, 1);
  PartRun run = runner_.Run(player::PlayerScript{});
  Machine& pc = runner_.pc;
  EXPECT_EQ(pc.vga().crtc(0x09), 0x43);  // mode 13h's 41h with the low bits 3
  EXPECT_EQ(pc.GetVector(0x08), biosTimer);
  EXPECT_EQ(pc.pit().count(), 65536u);

  const auto& dac = pc.vga().dac();
  auto expectEntry = [&dac](int e, int red, int green) {
    EXPECT_EQ(dac[3 * e], red) << "entry " << e;
    EXPECT_EQ(dac[3 * e + 1], green) << "entry " << e;
    EXPECT_EQ(dac[3 * e + 2], 0) << "entry " << e;
  };
  for (int e = 0; e <= 63; ++e) expectEntry(e, e, 0);
  for (int e = 64; e <= 126; ++e) expectEntry(e, 127 - e, 0);
  expectEntry(127, 0, 0);
  for (int e = 128; e <= 190; ++e) expectEntry(e, e - 127, e - 127);
  for (int e = 191; e <= 254; ++e) expectEntry(e, 254 - e, 254 - e);
  expectEntry(255, 0, 0);
}

TEST_F(PlasmaPartTest, RunsAt25FramesPerSecondAndEndsOnSyncByte4) {
  constexpr int64_t kEndTick = 3 * kTicksPerSecond;
  PartRun run = runner_.Run(EndAtSync(kEndSync, kEndTick));
  EXPECT_EQ(run.outcome.exitCode, 0);
  EXPECT_TRUE(run.outcome.vectorsLeftHooked.empty());
  // Polling off at start-up and again before the timer; no polls, no module
  // start: the frame timer paces the loop and the music goes on as it was.
  EXPECT_EQ(run.controlCodes,
            (std::vector<uint16_t>{player::control::kPollingOff, player::control::kPollingOff}));
  EXPECT_EQ(run.controlCodesDropped, 0u);
  EXPECT_EQ(run.masterVolume, 255);

  const auto flips = Flips(run);
  ASSERT_GT(flips.size(), 70u);
  for (size_t k = 0; k < flips.size(); ++k) {
    EXPECT_EQ(flips[k]->latchedStart, k % 2 == 0 ? 8000 : 0) << "frame " << k + 1;
    // A frame waits for its tick, then for the next retrace.
    const VirtualTime due = flips[0]->time + static_cast<VirtualTime>(k) * kSecond / 25;
    EXPECT_LE(std::llabs(flips[k]->time - due), kMonitorFrame) << "frame " << k + 1;
  }
  // The sync byte is seen after the frame that was being waited for.
  const VirtualTime syncTime = kEndTick * kSecond / kTicksPerSecond;
  EXPECT_GT(run.end, syncTime);
  EXPECT_LE(run.end, syncTime + kSecond / 25 + kMonitorFrame);
}

TEST_F(PlasmaPartTest, APartThatMissesItsEndSignalFailsTheTestInsteadOfHanging) {
  // The sync byte is never set again.
  runner_.timeLimit = kSecond;
  const VirtualTime start = runner_.pc.Now();
  PartRun run;
  EXPECT_NONFATAL_FAILURE(run = runner_.Run(EndAtSync(kEndSync, 1000 * kTicksPerSecond)),
                          "part did not end by");
  EXPECT_TRUE(run.poweredOff);
  // Switched off at its next wait: within a frame of the limit.
  EXPECT_GE(run.end - start, kSecond);
  EXPECT_LE(run.end - start, kSecond + kSecond / 25);
}

struct ScanLineCase {
  uint8_t before, after;
};

TEST(PlasmaScanLineTest, OnlyTheLowFiveBitsOfTheMaximumScanLineAreReplaced) {
  for (const ScanLineCase c : {ScanLineCase{0x41, 0x43}, ScanLineCase{0x9F, 0x83},
                               ScanLineCase{0x00, 0x03}, ScanLineCase{0xFF, 0xE3}}) {
    Machine pc;
    pc.vga().SetMode(0x13);
    pc.Out(ports::kCrtc, 0x09);
    pc.Out(ports::kCrtcData, c.before);
    SetMaxScanLine(pc);
    EXPECT_EQ(pc.vga().crtc(0x09), c.after) << std::hex << int{c.before};
  }
}

}  // namespace
}  // namespace kalvero::parts::plasma
