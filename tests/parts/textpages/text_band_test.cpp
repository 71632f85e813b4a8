/*
 * Follows the 320 x 98 text band through its page changes and then checks the copy into planar
 * video memory. TextBand works on two buffers: the one on show, which the tests read back after
 * every step, and a second in which the next page is composed. StartTextPages must come before the
 * first StepTextPages; the tests that call WipeTextRows or DrawTextPage directly set up the buffer
 * or TopLine themselves. Expected pictures come from a reference that is stepped alongside.
 */
#include "parts/textpages/text_band.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "artwork/fonts/fonts.h"
#include "parts/textpages/text_pages.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "runtime/modex/modex.h"
#include "runtime/text/bitmap_font.h"
#include "tests/parts/textpages/textpages_reference.h"

namespace kalvero::parts::textpages {
namespace {

using testing::BandSequence;
using testing::ReferenceStripeColour;

std::vector<uint8_t> Read(Machine& pc, uint16_t segment, size_t count) {
  std::vector<uint8_t> bytes(count);
  pc.memory().ReadBlock({segment, 0}, bytes.data(), bytes.size());
  return bytes;
}

// Names the first pixel that differs, or gives an empty string when there is none. The length of
// got bounds the loop, so want must be at least as long.
std::string FirstDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i]) {
      return "x " + std::to_string(i % 320) + " row " + std::to_string(i / 320) + ": " +
             std::to_string(got[i]) + " instead of " + std::to_string(want[i]);
    }
  }
  return "";
}

class TextBandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font_.LoadFont(record_, artwork::fonts::kTextPagesFont);
    // Memory is allocated in paragraphs of 16 bytes: 1960 * 16 = 31360 = 320 * 98, one whole band.
    text_ = pc_.dos().Allocate(1960).value;
    next_ = pc_.dos().Allocate(1960).value;
    // A fatal failure here also skips the test body, which would otherwise draw over the interrupt
    // vectors at segment 0.
    ASSERT_NE(text_, 0);
    ASSERT_NE(next_, 0);
  }
  std::vector<uint8_t> Shown() { return Read(pc_, text_, kBandBytes); }

  // The machine is declared first because font_ is constructed from it.
  Machine pc_;
  runtime::BitmapFont font_{pc_};
  runtime::FontRecord record_;
  uint16_t text_ = 0, next_ = 0;
};

TEST_F(TextBandTest, ThreeCyclesFrameByFrameStandWipeComposeAndReveal) {
  TextBand band(pc_, font_, record_, text_, next_);
  band.StartTextPages();
  BandSequence reference(TextPages);
  ASSERT_EQ(FirstDifference(Shown(), reference.shown), "") << "page 1 at once";
  // Both sides advance by one frame before each comparison, so a failure names the first frame
  // that went wrong. The 222 frames take in the page changes at 62, 136 and 210, which move
  // TopLine from 1 to 13.
  for (int frame = 1; frame <= 3 * 74; ++frame) {
    band.StepTextPages();
    reference.Frame();
    ASSERT_EQ(FirstDifference(Shown(), reference.shown), "") << "frame " << frame;
  }
  EXPECT_EQ(band.TopLine, 13);
}

TEST_F(TextBandTest, PagesChangeInFrames62Plus74JAndTheLastOneIn2800) {
  TextBand band(pc_, font_, record_, text_, next_);
  band.StartTextPages();
  std::vector<int> changes;
  uint16_t top = band.TopLine;
  for (int frame = 1; frame <= 2800; ++frame) {
    band.StepTextPages();
    if (band.TopLine != top) {
      EXPECT_EQ(band.TopLine, top + 4) << "frame " << frame;
      changes.push_back(frame);
      top = band.TopLine;
    }
  }
  // The last change is 62 + 74 * 37 = 2800, the final frame of the loop, and 1 + 38 * 4 = 153 is
  // the first line of page 39.
  ASSERT_EQ(changes.size(), 38u);
  for (size_t j = 0; j < changes.size(); ++j) EXPECT_EQ(changes[j], 62 + 74 * static_cast<int>(j));
  EXPECT_EQ(band.TopLine, 153);
}

TEST_F(TextBandTest, WipePairsThatStraddleTwoStripesGetOneRowOfEach) {
  TextBand band(pc_, font_, record_, text_, next_);
  // Text everywhere, so that every repainted row shows.
  pc_.memory().Fill({text_, 0}, 1, kBandBytes);
  struct Case {
    uint16_t n;
    int row;  // the pair's first row in slot 1 or 3
  };
  // Slots are 23 rows high and a pair starts 2n rows into its slot. Slots 1 and 3 start on the odd
  // rows 23 and 69, so n = 2 gives rows 27 and 28, which lie in different stripes.
  for (const Case c : {Case{2, 27}, Case{9, 41}, Case{0, 69}, Case{7, 83}}) {
    band.WipeTextRows(c.n);
    const auto shown = Shown();
    EXPECT_EQ(shown[static_cast<size_t>(c.row * 320)], ReferenceStripeColour(c.row)) << c.row;
    EXPECT_EQ(shown[static_cast<size_t>((c.row + 1) * 320 + 319)], ReferenceStripeColour(c.row) + 1)
        << c.row + 1;
  }
  // A pair on an even row stays in one stripe: rows 0-1 (150), 46-47 (153).
  band.WipeTextRows(0);
  const auto shown = Shown();
  EXPECT_EQ(shown[320], 150);
  EXPECT_EQ(shown[47 * 320], 153);
  // Row 48 belongs to n = 1, which was not wiped, so it still holds the fill value.
  EXPECT_EQ(shown[48 * 320], 1) << "row 48 untouched";
}

TEST_F(TextBandTest, EmptyPagesShowBareStripesAndAShortLineOnlyItsOwnCharacters) {
  TextBand band(pc_, font_, record_, text_, next_);
  const auto stripes = testing::BandPages().Stripes();
  // Page 3 (lines 9..12) is empty.
  band.TopLine = 9;
  band.DrawTextPage(next_);
  EXPECT_EQ(FirstDifference(Read(pc_, next_, kBandBytes), stripes), "");
  // Page 21: "REFUSALS:" alone, in slot 1, 9 characters of 17 pixels.
  band.TopLine = 81;
  band.DrawTextPage(next_);
  const auto page = Read(pc_, next_, kBandBytes);
  int inked = 0;
  for (size_t i = 0; i < page.size(); ++i) {
    if (page[i] == stripes[i]) continue;
    const int x = static_cast<int>(i % 320), row = static_cast<int>(i / 320);
    EXPECT_GE(row, 23);
    EXPECT_LT(row, 23 + 21);
    EXPECT_LT(x, 9 * 17) << "row " << row;
    ++inked;
  }
  // The bounds above would also hold for a blank page; this asks for more than 20 changed pixels a
  // character on average.
  EXPECT_GT(inked, 9 * 20) << "every character drawn";
}

TEST(CopyLinearToPlanarTest, EveryPixelLandsInItsPlaneAndTheMapMaskIsLeftOnPlane3) {
  Machine pc;
  Registers r;
  r.ax = 0x0013;
  pc.Int(0x10, r);
  runtime::ModeX modex(pc);
  modex.ModeXSetMode(0, 200);
  const uint16_t source = pc.dos().Allocate(1960).value;
  std::vector<uint8_t> picture(kBandBytes);
  for (size_t i = 0; i < picture.size(); ++i) {
    // Neighbours in a row differ by 7 and rows by 13, so a pixel put in the wrong plane or row
    // does not match.
    picture[i] = static_cast<uint8_t>((i % 320) * 7 + (i / 320) * 13 + 1);
  }
  pc.memory().WriteBlock({source, 0}, picture.data(), picture.size());

  for (const uint16_t page : {uint16_t{16000}, uint16_t{0}}) {
    CopyLinearToPlanar(pc, {source, 0}, page, kBandBytes);
    for (int y = 0; y < 98; ++y) {
      for (int x = 0; x < 320; ++x) {
        ASSERT_EQ(pc.vga().plane(x & 3, static_cast<uint16_t>(page + 80 * y + x / 4)),
                  picture[static_cast<size_t>(320 * y + x)])
            << "page " << page << " x " << x << " y " << y;
      }
    }
    // Bit 3 alone selects plane 3, the last one written.
    EXPECT_EQ(pc.vga().sequencer(2), 0x08);
  }
  // 7840 bytes a plane from 16000 on; nothing past them.
  for (int p = 0; p < 4; ++p) EXPECT_EQ(pc.vga().plane(p, 16000 + 7840), 0) << p;
}

}  // namespace
}  // namespace kalvero::parts::textpages
