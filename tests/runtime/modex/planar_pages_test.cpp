/*
 * Sorts a linear 320x200 picture into four 16000-byte plane blocks, copies them to a display page,
 * and compares what arrives in each VGA plane pixel by pixel. The fixture sets the video mode and
 * draws the linear picture; tests that copy or restore must first build the planar one with
 * LinearToPlanar. The remaining tests move virtual time to chosen beam positions and check when a
 * new display start takes effect and when blank waits return.
 */
#include "runtime/modex/planar_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "runtime/modex/modex.h"

namespace kalvero::runtime {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// The cast keeps the sum modulo 256: (317, 199) gives 2219 + 2587 + 1 = 4807, stored as 199. A
// step right adds 7 and a step down adds 13, so a pixel from a neighbouring plane or row shows up
// as a mismatch.
uint8_t PictureValue(int x, int y) {
  return static_cast<uint8_t>(x * 7 + y * 13 + 1);
}

class PlanarPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Registers r;
    r.ax = 0x13;
    pc.Int(0x10, r);
    modex.ModeXSetMode(0, 200);
    linear = Allocate();
    planar = Allocate();
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        pc.memory().Write8({linear, static_cast<uint16_t>(y * kWidth + x)}, PictureValue(x, y));
      }
    }
  }
  uint16_t Allocate() {
    // DOS counts in 16-byte paragraphs: 4000 of them hold exactly 64000 bytes, one picture.
    auto block = pc.dos().Allocate(4000);
    EXPECT_TRUE(block.ok());
    return block.value;
  }
  uint8_t PagePixel(uint16_t page, int x, int y) {
    // Four neighbouring pixels share an offset, one per plane. Pixel (317, 199) is in plane 1 at
    // byte 199 * 80 + 79 = 15999 of its page.
    return pc.vga().plane(x & 3, static_cast<uint16_t>(page + y * 80 + x / 4));
  }
  void FillPages(uint8_t v) {
    // Sequencer register 2 gets mask 0x0F, so each byte written reaches all four planes; 32000
    // bytes then cover the pages at 0 and 16000.
    pc.Out16(0x3C4, 0x0F02);
    pc.memory().Fill({0xA000, 0}, v, 32000);
  }

  Machine pc;
  ModeX modex{pc};
  PlanarPages pages{pc};
  uint16_t linear = 0;
  uint16_t planar = 0;
};

TEST_F(PlanarPagesTest, LinearToPlanarSortsPixelsByPlane) {
  pages.LinearToPlanar(linear, planar);
  for (int p = 0; p < 4; ++p) {
    for (int k = 0; k < 16000; ++k) {
      const uint8_t got = pc.memory().Read8({planar, static_cast<uint16_t>(16000 * p + k)});
      // Byte 81 of block 2, for example, is column 4 * 1 + 2 = 6 on row 1.
      ASSERT_EQ(got, PictureValue(4 * (k % 80) + p, k / 80)) << "block " << p << " byte " << k;
    }
  }
}

TEST_F(PlanarPagesTest, CopyPlanarToPageShowsThePicture) {
  pages.LinearToPlanar(linear, planar);
  FillPages(0xEE);
  pages.CopyPlanarToPage(planar, 16000);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      ASSERT_EQ(PagePixel(16000, x, y), PictureValue(x, y)) << x << "," << y;
      ASSERT_EQ(PagePixel(0, x, y), 0xEE) << "page 0 touched at " << x << "," << y;
    }
  }
  // And on the monitor, once the page is the display start.
  pages.SetDisplayStart(16000);
  // The start is latched at a retrace, so the frame under way can still show the old page; two
  // frames on, a full frame from the new one is done.
  pc.IdleUntil(Vga::FrameStart(pc.frameCount() + 2));
  const Frame& frame = pc.lastFrame();
  EXPECT_EQ(frame.pixels[0], PictureValue(0, 0));
  EXPECT_EQ(frame.pixels[199 * kWidth + 317], PictureValue(317, 199));
}

TEST_F(PlanarPagesTest, RestoreRectangleCoversWholeColumnsAndOneMore) {
  struct Case {
    uint16_t minX, maxX, minY, maxY, page;
    int firstX, endX;  // pixels expected restored on rows minY..maxY
  };
  // Columns are restored as groups of four pixels: 13..22 touches bytes 3 to 5, and one more makes
  // 6, hence pixels 12 to 27.
  const std::vector<Case> cases = {
      {5, 5, 10, 10, 0, 4, 12},         // one pixel: two byte columns
      {13, 22, 3, 7, 0, 12, 28},        // four byte columns
      {0, 319, 0, 199, 16000, 0, 320},  // the whole page (one column more wraps nowhere)
      {100, 103, 50, 60, 16000, 100, 108},
  };
  pages.LinearToPlanar(linear, planar);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.minX) + ".." + std::to_string(c.maxX) + " x " +
                 std::to_string(c.minY) + ".." + std::to_string(c.maxY));
    FillPages(0);
    pages.RestoreRectangle(c.minX, c.maxX, c.minY, c.maxY, planar, c.page);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const bool inside = y >= c.minY && y <= c.maxY && x >= c.firstX && x < c.endX;
        ASSERT_EQ(PagePixel(c.page, x, y), inside ? PictureValue(x, y) : 0) << x << "," << y;
      }
    }
  }
}

TEST_F(PlanarPagesTest, DisplayStartIsLatchedAtTheNextRetrace) {
  const int64_t frame = static_cast<int64_t>(pc.frameCount());
  pc.IdleUntil(Vga::FrameStart(frame + 1) + kMillisecond);
  pages.SetDisplayStart(16000);
  EXPECT_EQ(pc.vga().crtc(0x0C), 16000 >> 8);
  EXPECT_EQ(pc.vga().crtc(0x0D), 16000 & 0xFF);
  // The registers have changed, but the beam is still before the retrace, so the old start stays
  // in force.
  EXPECT_EQ(pc.vga().latchedStart(), 0);
  pc.IdleUntil(Vga::RetraceStart(frame + 1) + kMicrosecond);
  EXPECT_EQ(pc.vga().latchedStart(), 16000);
}

TEST_F(PlanarPagesTest, InVerticalRetraceFollowsBit3) {
  const int64_t frame = static_cast<int64_t>(pc.frameCount()) + 1;
  struct Case {
    VirtualTime at;
    bool retrace;
  };
  for (const Case& c : {Case{Vga::FrameStart(frame) + kMillisecond, false},
                        Case{Vga::RetraceStart(frame) + 10 * kMicrosecond, true},
                        Case{Vga::RetraceStart(frame) + 100 * kMicrosecond, false}}) {
    pc.IdleUntil(c.at);
    EXPECT_EQ(pages.InVerticalRetrace(), c.retrace) << c.at;
  }
}

TEST_F(PlanarPagesTest, WaitBlankStartReturnsAsABlankingIntervalBegins) {
  // Each line blanks from dot 640; the vertical blank lasts from line 400 to
  // the next frame.
  int64_t frame = 0;
  // Captures frame by reference, so each case below moves these times by setting it.
  auto dotTime = [&](int64_t line, int64_t dot) {
    return Vga::TimeOfDot((frame * Vga::kLinesPerFrame + line) * Vga::kDotsPerLine + dot);
  };
  struct Case {
    int64_t line, dot;            // where the wait starts
    int64_t blankLine, blankDot;  // the blank it returns at
  };
  for (const Case& c : {Case{5, 10, 5, 640}, Case{5, 700, 6, 640}, Case{420, 0, 449, 640},
                        Case{399, 650, 449, 640}}) {
    SCOPED_TRACE(std::to_string(c.line) + ":" + std::to_string(c.dot));
    frame = static_cast<int64_t>(pc.frameCount()) + 1;
    pc.IdleUntil(dotTime(c.line, c.dot));
    pages.WaitBlankStart();
    const VirtualTime edge = dotTime(c.blankLine, c.blankDot);
    EXPECT_GE(pc.Now(), edge);
    EXPECT_LT(pc.Now(), edge + 2 * kMicrosecond);
  }
}

TEST(PlanarPagesWaitTest, SameTimesWithoutIdleSkipping) {
  auto run = [](bool skipping) {
    Machine pc;
    pc.SetIdleSkipping(skipping);
    PlanarPages pages(pc);
    std::vector<VirtualTime> times;
    // Each pause counts from the end of the previous wait, so a difference in one wait carries
    // into later times.
    for (VirtualTime pause : {0, 5, 3000, 6000, 13000, 14000}) {
      pc.IdleUntil(pc.Now() + pause * kMicrosecond);
      pages.WaitBlankStart();
      times.push_back(pc.Now());
    }
    return times;
  };
  EXPECT_EQ(run(true), run(false));
}

}  // namespace
}  // namespace kalvero::runtime
