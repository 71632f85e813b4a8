/*
 * The scroller keeps 50 glyph cells in a strip used as a ring, copies 320 of its columns to the
 * screen each frame, then moves on by 6 columns. When a cell has left the band, it is refilled
 * with the next character. The tests compare the band with the strip's own columns and with
 * ReferenceLine, which treats the text as one endless line. Run prepares mode 13h and the font
 * inside a program; each test then calls ScrollerInit before any ScrollerStep.
 */
#include "parts/title/text_scroller.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "artwork/fonts/fonts.h"
#include "parts/title/scroll_text.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "runtime/text/bitmap_font.h"
#include "tests/parts/title/scroller_reference.h"
#include "tests/support/test_program.h"

namespace kalvero::parts::title {
namespace {

using testing::ReferenceLine;

// Row 150 of the screen: 150 * 320 = 48000.
constexpr uint16_t kBand = 48000;

// Mode 13h pixel as the planes hold it in chain-4.
uint8_t ScreenPixel(Machine& pc, int x, int y) {
  // The low two bits of the address choose the plane and are cleared in the offset. For x = 5 in
  // row 150 the address is 48005, so the byte is in plane 1 at 48004.
  const auto a = static_cast<uint16_t>(y * 320 + x);
  return pc.vga().plane(a & 3, static_cast<uint16_t>(a & 0xFFFC));
}

std::vector<uint8_t> ScreenBand(Machine& pc, int height) {
  std::vector<uint8_t> band(size_t{320} * height);
  for (int r = 0; r < height; ++r) {
    for (int x = 0; x < 320; ++x)
      band[static_cast<size_t>(r * 320 + x)] = ScreenPixel(pc, x, 150 + r);
  }
  return band;
}

// The strip's columns `columns`, row after row, as a band.
std::vector<uint8_t> StripColumns(Machine& pc, const TextScroller& s,
                                  const std::vector<int>& columns) {
  // The strip is read by rows of stripWidth bytes. With 38 rows of 1400 the last offset is 53199,
  // which still fits in 16 bits.
  std::vector<uint8_t> band;
  for (int r = 0; r < s.scrollFont.height; ++r) {
    for (int c : columns) {
      band.push_back(
          pc.memory().Read8({s.scrollStrip, static_cast<uint16_t>(r * s.stripWidth + c)}));
    }
  }
  return band;
}

// Column numbers that run on round the ring: from 1398 with wrap 1400 they go 1398, 1399, 0, 1.
std::vector<int> Columns(int from, int count, int wrap) {
  std::vector<int> columns;
  for (int i = 0; i < count; ++i) columns.push_back((from + i) % wrap);
  return columns;
}

class TextScrollerTest : public ::testing::Test {
 protected:
  // Runs `body` in a program with mode 13h set and the large font loaded.
  void Run(const std::function<void(Machine&, TextScroller&, const runtime::FontRecord&)>& body) {
    const auto outcome = testing::RunAsProgram(pc_, [&body](Machine& pc) {
      pc.vga().SetMode(0x13);
      runtime::BitmapFont fonts(pc);
      runtime::FontRecord font;
      fonts.LoadFont(font, artwork::fonts::kTitleLargeFont);
      // The tests below have 28 and 38 written into their numbers, so another font size has to
      // stop them here.
      ASSERT_EQ(font.width, 28);
      ASSERT_EQ(font.height, 38);
      TextScroller scroller(pc);
      body(pc, scroller, font);
    });
    ASSERT_FALSE(outcome.runError);
  }

  Machine pc_;
};

TEST_F(TextScrollerTest, InitPutsTheFirst50CharactersOneToACellWithBlanksPastAShortText) {
  Run([](Machine& pc, TextScroller& s, const runtime::FontRecord& font) {
    // The text fills columns 0 to 671, and the remaining 26 cells must be blank.
    const std::string text = "QUINTAVARELLE: 123 ... ]";  // 24 characters
    const uint16_t freeBefore = pc.dos().FreeParagraphs();
    // What a block of 50 cells of 28 x 38 bytes takes from the heap.
    const auto probe = pc.dos().Allocate(53200 / 16);
    ASSERT_TRUE(probe.ok());
    // Measured rather than computed, since a block may take more from the heap than the 3325
    // paragraphs asked for. The probe is freed before ScrollerInit so that both start from the
    // same heap.
    const uint16_t cellsTake = static_cast<uint16_t>(freeBefore - pc.dos().FreeParagraphs());
    pc.dos().Free(probe.value);
    s.ScrollerInit(kBand, text, font);
    EXPECT_EQ(freeBefore - pc.dos().FreeParagraphs(), cellsTake);
    EXPECT_EQ(s.stripWidth, 1400);
    // The position is the index of the last character in the strip, so 50 loaded cells give 49.
    EXPECT_EQ(s.scrollPos, 49);
    EXPECT_EQ(s.scrollSlot, 0);
    EXPECT_EQ(s.scrollX, 0);
    EXPECT_EQ(s.scrollSub, 0);
    const ReferenceLine line(pc, font, text);
    std::vector<uint8_t> expected;
    for (int r = 0; r < 38; ++r) {
      for (uint32_t c = 0; c < 1400; ++c) expected.push_back(line.At(c, r));
    }
    EXPECT_TRUE(StripColumns(pc, s, Columns(0, 1400, 1400)) == expected);
    s.ScrollerFree();
    EXPECT_EQ(pc.dos().FreeParagraphs(), freeBefore);
  });
}

TEST_F(TextScrollerTest, TheFirstFrameShowsStripColumns0To319AndTheFifthCrossesACell) {
  Run([](Machine& pc, TextScroller& s, const runtime::FontRecord& font) {
    s.ScrollerInit(kBand, kScrollText, font);
    const ReferenceLine line(pc, font, kScrollText);
    struct After {
      uint8_t sub;
      uint16_t x, pos;
      uint8_t slot;
    };
    // Each step adds 6. The fifth goes from 24 to 30, which passes the cell width of 28, so sub
    // becomes 2 while position and slot go up by one.
    const After steps[] = {
        {6, 6, 49, 0}, {12, 12, 49, 0}, {18, 18, 49, 0}, {24, 24, 49, 0}, {2, 30, 50, 1}};
    for (size_t n = 0; n < 5; ++n) {
      // Read before the step, because a step shows the columns at the current scrollX and only
      // then advances, and it may refill a cell.
      const std::vector<uint8_t> strip = StripColumns(pc, s, Columns(s.scrollX, 320, 1400));
      s.ScrollerStep();
      EXPECT_TRUE(ScreenBand(pc, 38) == strip) << "step " << n + 1;
      EXPECT_EQ(s.scrollSub, steps[n].sub) << "step " << n + 1;
      EXPECT_EQ(s.scrollX, steps[n].x);
      EXPECT_EQ(s.scrollPos, steps[n].pos);
      EXPECT_EQ(s.scrollSlot, steps[n].slot);
      if (n == 0) {
        EXPECT_TRUE(ScreenBand(pc, 38) == line.Band(0));
      }
    }
    // The cell that left the band holds character 50 now.
    std::vector<uint8_t> cell0, expected;
    for (int r = 0; r < 38; ++r) {
      for (uint32_t c = 0; c < 28; ++c) {
        cell0.push_back(pc.memory().Read8({s.scrollStrip, static_cast<uint16_t>(r * 1400 + c)}));
        // Character 50 starts at column 50 * 28 = 1400 of the endless line.
        expected.push_back(line.At(50 * 28 + c, r));
      }
    }
    EXPECT_TRUE(cell0 == expected);
  });
}

TEST_F(TextScrollerTest, AtColumn1398TheBandWrapsToTheStripsStart) {
  Run([](Machine& pc, TextScroller& s, const runtime::FontRecord& font) {
    s.ScrollerInit(kBand, kScrollText, font);
    // Column 1398 is 49 * 28 + 26, so scrollSub has to be 26 to agree with it. Only two columns
    // remain before the end, and the other 318 come from the start.
    s.scrollX = 1398;
    s.scrollSub = 26;
    std::vector<int> columns{1398, 1399};
    for (int c = 0; c <= 317; ++c) columns.push_back(c);
    const std::vector<uint8_t> expected = StripColumns(pc, s, columns);
    s.ScrollerStep();
    EXPECT_TRUE(ScreenBand(pc, 38) == expected);
    // Six more columns cross the cell boundary at the ring's end: back to 4.
    EXPECT_EQ(s.scrollX, 4);
    EXPECT_EQ(s.scrollSub, 4);
  });
}

TEST_F(TextScrollerTest, TheBandShowsTheTextAsOneLineUntilItHasPassedCompletely) {
  Run([](Machine& pc, TextScroller& s, const runtime::FontRecord& font) {
    s.ScrollerInit(kBand, kScrollText, font);
    const ReferenceLine line(pc, font, kScrollText);
    // 415 + 50 - 49 = 416 cells of 28 pixels at 6 a frame.
    constexpr int kFrames = (416 * 28 + 5) / 6;
    int frames = 0;
    // The frame limit ends the loop even if ScrollerDone never becomes true.
    while (!s.ScrollerDone() && frames <= kFrames) {
      s.ScrollerStep();
      ++frames;
      // Frame n shows the line from column 6 * (n - 1), as the first frame is shown before any
      // movement.
      ASSERT_TRUE(ScreenBand(pc, 38) == line.Band(static_cast<uint32_t>(6 * (frames - 1))))
          << "frame " << frames;
    }
    EXPECT_EQ(frames, kFrames);
    EXPECT_EQ(s.scrollPos, 465);
    // The last frame starts at column 11646, past the text's end at 415 * 28 = 11620.
    EXPECT_TRUE(ScreenBand(pc, 38) == std::vector<uint8_t>(320 * 38, 0)) << "empty at the end";
    // Done: a further step copies nothing.
    pc.memory().Fill({0xA000, kBand}, 7, 320);
    s.ScrollerStep();
    EXPECT_EQ(ScreenPixel(pc, 0, 150), 7);
    // The rows just above and below the band, which covers 150 to 187.
    for (int y : {149, 188}) {
      for (int x = 0; x < 320; ++x) ASSERT_EQ(ScreenPixel(pc, x, y), 0) << "outside the band";
    }
  });
}

TEST_F(TextScrollerTest, ANoStripEndsTheProgramWithTheHeapOverflowError) {
  std::string diagnostics;
  pc_.SetDiagnosticSink([&diagnostics](const std::string& message) { diagnostics += message; });
  const auto outcome = testing::RunAsProgram(pc_, [](Machine& pc) {
    runtime::BitmapFont fonts(pc);
    runtime::FontRecord font;
    fonts.LoadFont(font, artwork::fonts::kTitleLargeFont);
    // Leave less than the strip's 3325 paragraphs.
    while (pc.dos().LargestFreeBlock() >= 3325) {
      ASSERT_TRUE(pc.dos().Allocate(std::min<uint16_t>(pc.dos().LargestFreeBlock(), 4096)).ok());
    }
    TextScroller scroller(pc);
    scroller.ScrollerInit(kBand, kScrollText, font);
    // Reached only if ScrollerInit returns, while the failed allocation is expected to end the
    // program inside it.
    ADD_FAILURE() << "went on without a strip";
  });
  EXPECT_EQ(outcome.runError, 203);
  EXPECT_NE(diagnostics.find("203"), std::string::npos);
}

}  // namespace
}  // namespace kalvero::parts::title
