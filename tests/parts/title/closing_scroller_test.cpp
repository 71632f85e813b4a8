/*
 * Runs the closing scroller on an emulated machine and compares the pictures it shows with a
 * reference line of text. RunScroller prepares the screen, runs the scroller and lets the frame
 * callback sort what is displayed while recording_ is set: frames in another palette are counted,
 * frames in the standard palette are kept. The test then skips the leading blank bands and checks
 * the rest, one step of 6 pixels after another.
 */
#include "parts/title/closing_scroller.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "parts/title/scroll_text.h"
#include "parts/title/unchained_pages.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "runtime/screen/dac.h"
#include "runtime/screen/palette_table.h"
#include "runtime/screen/video.h"
#include "tests/parts/title/scroller_reference.h"
#include "tests/parts/title/title_scroll_fixture.h"

namespace kalvero::parts::title {
namespace {

constexpr int kBandTop = 150;
constexpr int kBandRows = 38;
// 416 * 28 = 11648 pixels take 1941.3 steps, rounded up; the last frame starts at pixel 6 * 1941 =
// 11646, two short of the end.
constexpr int kScrollFrames = 1942;  // 416 cells of 28 pixels, 6 a frame

class ClosingScrollerTest : public testing::TitleScrollTest {
 protected:
  // Only the 38 band rows are kept, 12160 bytes a frame; the other 162 rows are reduced to one
  // flag.
  struct Shown {
    std::vector<uint8_t> band;
    bool restEmpty;
  };

  // The unchained scroll's end state: a picture in the unchained layout,
  // white in entry 200; then the scroller, one more frame and FreeFont.
  void RunScroller() {
    onFrame_ = [this](const Frame& frame) {
      if (!recording_) return;
      // The palette separates the phases: a picture shown with other entries, as during the fade,
      // is only counted, and the last such palette is kept.
      if (frame.dac != runtime::kStandardPaletteTable) {
        ++otherFrames_;
        lastOtherDac_ = frame.dac;
        return;
      }
      Shown shown;
      shown.band.assign(frame.pixels.begin() + kBandTop * 320,
                        frame.pixels.begin() + (kBandTop + kBandRows) * 320);
      shown.restEmpty = true;
      for (size_t i = 0; i < frame.pixels.size(); ++i) {
        const size_t row = i / 320;
        if ((row < kBandTop || row >= kBandTop + kBandRows) && frame.pixels[i]) {
          shown.restEmpty = false;
        }
      }
      if (frames_.size() % 300 == 0) {
        testing::SaveFrameIfAsked(frame, "closing_scroller_" + std::to_string(frames_.size()));
      }
      frames_.push_back(std::move(shown));
    };
    const auto outcome = RunWithPlayer([this](Machine& pc, runtime::PlayerLink& link) {
      runtime::Video(pc).SetMode13();
      UnchainedInit(pc);
      // Map mask 0x0F opens all four planes, so the 16000 bytes filled next become 64000 pixels of
      // colour 200.
      pc.Out16(0x3C4, 0x0F02);
      pc.memory().Fill({0xA000, 0}, 200, 16000);
      runtime::dac::WriteEntry(pc, 200, 63, 63, 63);
      const int blocks = pc.dos().BlockCount();
      ClosingScroller scroller(pc, link);
      controlCodes_.clear();
      recording_ = true;
      const VirtualTime begin = pc.Now();
      scroller.Run();
      duration_ = pc.Now() - begin;
      runtime::Video(pc).WaitRetrace();
      // Idles into the next frame so that the picture Run leaves behind is recorded too; it is the
      // one frame the test adds to kScrollFrames.
      pc.IdleUntil(Vga::FrameStart(static_cast<int64_t>(pc.frameCount()) + 1));
      recording_ = false;
      font_ = scroller.largeFont();
      // Built before FreeFont, while the font's block is still allocated.
      line_.emplace(pc, font_, kScrollText);
      EXPECT_EQ(pc.dos().BlockCount(), blocks + 1) << "the font is still there, the strip is not";
      scroller.FreeFont();
      EXPECT_EQ(pc.dos().BlockCount(), blocks);
      scroller.FreeFont();  // a second time: nothing left to free
      EXPECT_EQ(pc.dos().BlockCount(), blocks);
    });
    ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
    ASSERT_FALSE(outcome.runError);
  }

  std::vector<Shown> frames_;
  int otherFrames_ = 0;
  std::array<uint8_t, 768> lastOtherDac_{};
  bool recording_ = false;
  VirtualTime duration_ = 0;
  runtime::FontRecord font_{};
  std::optional<testing::ReferenceLine> line_;
};

TEST_F(ClosingScrollerTest, FadesOutThenScrollsTheWholeTextSixPixelsAFrameInTheStandardPalette) {
  RunScroller();
  EXPECT_EQ(font_.format, 200);
  EXPECT_EQ(font_.width, 28);
  EXPECT_EQ(font_.height, 38);
  EXPECT_EQ(font_.colour, 22);
  // The unchained picture faded to black before the mode changed.
  EXPECT_GE(otherFrames_, 64);
  // Three components an entry: index 600 is the red of entry 200, which began at 63.
  EXPECT_EQ(lastOtherDac_[3 * 200], 0);

  const std::vector<uint8_t> blank(320 * kBandRows, 0);
  size_t first = 0;
  while (first < frames_.size() && frames_[first].band == blank) ++first;
  // If no band is ever drawn, first equals the size and this fails before the loop can index past
  // the end.
  ASSERT_EQ(frames_.size(), first + kScrollFrames + 1);
  for (int n = 0; n < kScrollFrames; ++n) {
    ASSERT_TRUE(frames_[first + static_cast<size_t>(n)].band ==
                line_->Band(static_cast<uint32_t>(6 * n)))
        << "frame " << n + 1 << " of the scroll";
  }
  EXPECT_TRUE(frames_.back().band == blank) << "the band is empty at the end";
  for (const Shown& f : frames_) ASSERT_TRUE(f.restEmpty) << "only the band is drawn";
  EXPECT_EQ(controlCodes_, PolledStretch(kScrollFrames));

  const VirtualTime frame = Vga::FrameStart(1);
  std::printf("closing scroller: %.2f s of virtual time, %lld frames\n",
              static_cast<double>(duration_) / kSecond, static_cast<long long>(duration_ / frame));
  // The fade begins wherever in a frame the scroll left off.
  EXPECT_GE(duration_, (63 + kScrollFrames) * frame);
  // With the check above, the run has to last at least 2005 and less than 2011 frames.
  EXPECT_LT(duration_, (64 + kScrollFrames + 5) * frame);
}

}  // namespace
}  // namespace kalvero::parts::title
