#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parts/textpages/text_pages.h"
#include "parts/textpages/textpages.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/player/shared_block.h"
#include "platform/vga.h"
#include "tests/parts/textpages/textpages_reference.h"
#include "tests/support/part_run.h"

namespace kalvero::parts::textpages {
namespace {

using testing::PartRun;
using testing::PartRunner;
using testing::ShownPicture;

constexpr VirtualTime kFramePeriod = kSecond / 12;
// The module start the part waits for: 25 player ticks.
constexpr VirtualTime kSyncStart = 25 * kSecond / testing::kTicksPerSecond;
constexpr uint8_t kEscape = 0x01;
constexpr uint8_t kRelease = 0x80;
constexpr uint8_t kKeyA = 0x1E;

std::string FirstDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
  for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
    if (got[i] != want[i]) {
      return "x " + std::to_string(i % 320) + " y " + std::to_string(i / 320) + ": " +
             std::to_string(got[i]) + " instead of " + std::to_string(want[i]);
    }
  }
  return got.size() == want.size() ? "" : "sizes differ";
}

// The whole part written out, frame by frame, with no notes from the music.
class TextPagesReference {
 public:
  TextPagesReference() : band_(TextPages) { memory.Fill(153); }

  // The picture the frame shows.
  std::vector<uint8_t> Frame() {
    testing::ClothGrid grid = testing::ReferenceGrid(gridPhase_, wavePhase_);
    wavePhase_ = (wavePhase_ + 2) % 255;
    for (int c = 1; c <= 4; ++c) {
      heights_[c] = heights_[c] <= -5 ? 0 : heights_[c] - 1;
      grid.y[0][c] -= heights_[c];  // no note yet: column 0
    }
    testing::DrawReferenceCloth(memory, grid, drawPage_);
    band_.Frame();
    const uint16_t shown = drawPage_;
    drawPage_ = drawPage_ == 16000 ? 0 : 16000;
    for (int y = 0; y < 98; ++y) {
      for (int x = 0; x < 320; ++x) {
        memory.At(drawPage_, x, y) = band_.shown[static_cast<size_t>(320 * y + x)];
      }
    }
    gridPhase_ = (gridPhase_ + 1) & 0xFF;
    return memory.Page(shown);
  }

  testing::UnchainedMemory memory;

 private:
  testing::BandSequence<std::array<std::string_view, kTextLineCount>> band_;
  int gridPhase_ = 155;
  int wavePhase_ = 0;
  int heights_[5] = {};
  uint16_t drawPage_ = 0;
};

class TextPagesPartTest : public ::testing::Test {
 protected:
  // As the picture morph part leaves the screen in the show.
  void SetUp() override { runner_.StartInMode13(); }

  void Key(VirtualTime t, uint8_t scan) {
    runner_.pc.ScheduleKeyBytes(t, {scan});
    runner_.pc.ScheduleKeyBytes(t + 5 * kMillisecond, {static_cast<uint8_t>(scan | kRelease)});
  }

  PartRunner runner_{{"textpages", "KALVERO.008", &MakeProgram}};
};

TEST_F(TextPagesPartTest, FramesAreTheReferencePicturesThroughTwoPageChanges) {
  // 150 frames: two page changes with their wipes and reveals; Escape ends it.
  runner_.pc.ScheduleKeyBytes(kSyncStart + 150 * kFramePeriod + 30 * kMillisecond, {kEscape});
  PartRun run = runner_.Run(player::PlayerScript{});
  ASSERT_EQ(run.outcome.exitCode, 0);

  // Frame 1 shows page 0 with the cloth and no band; from frame 2 on the
  // pages take turns.
  const auto pictures = testing::GraphicsPictures(run);
  size_t second = 0;
  while (second < pictures.size() && pictures[second]->latchedStart != kSecondPage) ++second;
  ASSERT_GT(second, 0u);
  ASSERT_LT(second, pictures.size());
  std::vector<const ShownPicture*> frames(
      pictures.begin() + static_cast<std::ptrdiff_t>(second - 1), pictures.end());
  ASSERT_GE(frames.size(), 150u);
  TextPagesReference reference;
  for (size_t k = 0; k < 150; ++k) {
    SCOPED_TRACE("frame " + std::to_string(k + 1));
    EXPECT_EQ(frames[k]->latchedStart, k % 2 == 0 ? kFirstPage : kSecondPage);
    ASSERT_EQ(FirstDifference(frames[k]->pixels, reference.Frame()), "");
    if (k > 0) {
      EXPECT_NEAR(static_cast<double>(frames[k]->time - frames[k - 1]->time),
                  static_cast<double>(kFramePeriod), static_cast<double>(testing::kMonitorFrame));
    }
  }
  // The first frame's top rows are the cleared colour; the second's the band.
  EXPECT_EQ(frames[0]->pixels[0], 153);
  EXPECT_EQ(frames[1]->pixels[0], 150);
}

TEST_F(TextPagesPartTest, EscapePressedAndReleasedWithinAFrameEndsThePartAfterThatFrame) {
  const FarPtr keyboard = runner_.pc.GetVector(0x09);
  // After the flip that ends frame 20 (it waits up to a monitor frame for the
  // retrace), well before frame 21 ends.
  const VirtualTime press = kSyncStart + 20 * kFramePeriod + 30 * kMillisecond;
  Key(press, kEscape);
  PartRun run = runner_.Run(player::PlayerScript{});
  EXPECT_EQ(run.outcome.exitCode, 0);
  EXPECT_FALSE(run.outcome.runError);
  EXPECT_TRUE(run.outcome.vectorsLeftHooked.empty());
  EXPECT_GT(run.end, press);
  EXPECT_LE(run.end, press + kFramePeriod + testing::kMonitorFrame);
  EXPECT_EQ(runner_.pc.GetVector(0x09), keyboard);
  // No key went to the BIOS.
  Memory& m = runner_.pc.memory();
  EXPECT_EQ(m.Read16(Bios::kKeyboardHead), m.Read16(Bios::kKeyboardTail));
}

TEST_F(TextPagesPartTest, EscapeFollowedByAnotherKeyInTheSameFrameDoesNotEndIt) {
  const VirtualTime first = kSyncStart + 20 * kFramePeriod + 30 * kMillisecond;
  Key(first, kEscape);
  Key(first + 20 * kMillisecond, kKeyA);
  const VirtualTime second = kSyncStart + 40 * kFramePeriod + 30 * kMillisecond;
  Key(second, kEscape);
  PartRun run = runner_.Run(player::PlayerScript{});
  EXPECT_EQ(run.outcome.exitCode, 0);
  EXPECT_GT(run.end, second);
  EXPECT_LE(run.end, second + kFramePeriod + testing::kMonitorFrame);
  Memory& m = runner_.pc.memory();
  EXPECT_EQ(m.Read16(Bios::kKeyboardHead), m.Read16(Bios::kKeyboardTail));
}

TEST_F(TextPagesPartTest, EndsInFrame2800WithEverythingPutBack) {
  Machine& pc = runner_.pc;
  const FarPtr timer = pc.GetVector(0x08);
  const FarPtr keyboard = pc.GetVector(0x09);
  const uint16_t freeBefore = pc.dos().FreeParagraphs();
  runner_.timeLimit = 240 * kSecond;
  PartRun run = runner_.Run(player::PlayerScript{});
  ASSERT_EQ(run.outcome.exitCode, 0);
  EXPECT_FALSE(run.outcome.runError);
  EXPECT_TRUE(run.outcome.vectorsLeftHooked.empty());
  // Frame 2800 ends 2800 frames of two 24 Hz ticks after the module start.
  const VirtualTime frame2800 = kSyncStart + 2800 * kFramePeriod;
  EXPECT_GE(run.end, frame2800);
  EXPECT_LE(run.end, frame2800 + 30 * kMillisecond);

  EXPECT_EQ(pc.GetVector(0x08), timer);
  EXPECT_EQ(pc.GetVector(0x09), keyboard);
  EXPECT_EQ(pc.pit().count(), 65536u);
  // Buffers and font given back: DOS had only the program's own two blocks to free.
  EXPECT_EQ(pc.dos().lastReport().blocksFreed, 2);
  EXPECT_EQ(pc.dos().FreeParagraphs(), freeBefore);
  EXPECT_EQ(run.masterVolume, 255);
  ASSERT_GE(run.controlCodes.size(), 2u);
  EXPECT_EQ(run.controlCodes[0], player::control::kPollingOff);
  EXPECT_EQ(run.controlCodes[1], player::control::kModuleStart);

  // The unchained mode is left set, all memory cleared and the palette black.
  EXPECT_EQ(pc.vga().sequencer(4), 0x06);
  EXPECT_EQ(pc.vga().crtc(0x17), 0xE3);
  for (int p = 0; p < 4; ++p) {
    for (uint32_t off = 0; off < 65536; off += 97) {
      ASSERT_EQ(pc.vga().plane(p, static_cast<uint16_t>(off)), 0) << p << ":" << off;
    }
  }
  const auto& dac = pc.vga().dac();
  for (size_t i = 3; i < dac.size(); ++i) ASSERT_EQ(dac[i], 0) << "component " << i;
}

TEST(TextPagesOutOfMemoryTest, ARunTimeErrorPutsTheVectorsAndTheMemoryBack) {
  // Paragraphs left beside the program and the player's block: the font
  // takes 945 for its glyphs and 2500 more while it unpacks, each buffer 1960.
  struct Case {
    const char* where;
    uint16_t room;
  };
  for (const Case c : {Case{"font", 2000}, Case{"second buffer", 3500}}) {
    SCOPED_TRACE(c.where);
    PartRunner runner({"textpages", "KALVERO.008", &MakeProgram});
    runner.StartInMode13();
    Machine& pc = runner.pc;
    const FarPtr timer = pc.GetVector(0x08);
    const FarPtr keyboard = pc.GetVector(0x09);
    const uint16_t largest = pc.dos().LargestFreeBlock();
    ASSERT_TRUE(pc.dos().Allocate(static_cast<uint16_t>(largest - 0x1000 - 40 - c.room)).ok());
    const uint16_t freeBefore = pc.dos().FreeParagraphs();
    PartRun run = runner.Run(player::PlayerScript{});
    EXPECT_EQ(run.outcome.runError, run_error::kHeapOverflow);
    EXPECT_TRUE(run.outcome.vectorsLeftHooked.empty());
    EXPECT_EQ(pc.GetVector(0x08), timer);
    EXPECT_EQ(pc.GetVector(0x09), keyboard);
    // Only the program's own two blocks were left for DOS to free.
    EXPECT_EQ(pc.dos().lastReport().blocksFreed, 2);
    EXPECT_EQ(pc.dos().FreeParagraphs(), freeBefore);
  }
}

}  // namespace
}  // namespace kalvero::parts::textpages
