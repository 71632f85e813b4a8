#include "runtime/modex/modex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace kalvero::runtime {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

void SetBiosMode(Machine& pc, uint8_t mode) {
  Registers r;
  r.ax = mode;
  pc.Int(0x10, r);
}

// The pixels of a 320 x 200 unchained page, read from the planes.
std::vector<uint8_t> Page(Machine& pc, uint16_t pageOffset, int rows = kHeight) {
  std::vector<uint8_t> out(static_cast<size_t>(kWidth * rows));
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      out[static_cast<size_t>(y * kWidth + x)] =
          pc.vga().plane(x & 3, static_cast<uint16_t>(pageOffset + y * 80 + x / 4));
    }
  }
  return out;
}

// The triangle rule written out per row: each edge's column is
// xa + ceil(k (xe - xa) / (ye - ya)), both ends included, the top row left out.
std::vector<uint8_t> ReferenceTriangle(std::array<std::array<int, 2>, 3> c, uint8_t colour,
                                       int rows = kHeight) {
  std::vector<uint8_t> out(static_cast<size_t>(kWidth * rows));
  std::stable_sort(c.begin(), c.end(), [](auto a, auto b) { return a[1] < b[1]; });
  auto [t, m, b] = c;
  if (t[1] == b[1]) return out;
  auto column = [](std::array<int, 2> a, std::array<int, 2> e, int y) {
    const int64_t num = int64_t{y - a[1]} * (e[0] - a[0]);
    const int64_t den = e[1] - a[1];
    const int64_t q = num / den;
    return a[0] + static_cast<int>(q * den < num ? q + 1 : q);
  };
  const bool flatTop = t[1] == m[1];
  if (flatTop && t[0] > m[0]) std::swap(t, m);
  if (flatTop && t[0] == m[0]) return out;
  const int64_t side = int64_t{m[0] - t[0]} * (b[1] - t[1]) - int64_t{b[0] - t[0]} * (m[1] - t[1]);
  if (!flatTop && side == 0) return out;
  for (int y = t[1] + 1; y <= b[1]; ++y) {
    if (y < 0 || y >= rows) continue;
    int l, r;
    if (flatTop) {
      l = column(t, b, y);
      r = column(m, b, y);
    } else {
      const int longColumn = column(t, b, y);
      const int shortColumn = y <= m[1] ? column(t, m, y) : column(m, b, y);
      l = side > 0 ? longColumn : shortColumn;
      r = side > 0 ? shortColumn : longColumn;
    }
    if (l >= r) continue;
    for (int x = std::max(l, 0); x <= std::min(r, kWidth - 1); ++x) {
      out[static_cast<size_t>(y * kWidth + x)] = colour;
    }
  }
  return out;
}

std::string Describe(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i]) {
      return "first difference at x " + std::to_string(i % kWidth) + " y " +
             std::to_string(i / kWidth) + ": " + std::to_string(got[i]) + " instead of " +
             std::to_string(want[i]);
    }
  }
  return "";
}

class ModeXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBiosMode(pc, 0x13);
    modex.ModeXSetMode(0, 200);
  }
  Machine pc;
  ModeX modex{pc};
};

TEST(ModeXSetModeTest, StateForRequestedWidths) {
  struct Case {
    uint16_t mode;
    uint16_t width;
    ModeXState state;
  };
  const std::vector<Case> cases = {
      {0, 200, {320, 80, 819, 0, 819, 0, 80}},
      {0, 320, {320, 80, 819, 0, 819, 0, 80}},
      {0, 640, {320, 160, 409, 0, 409, 0, 160}},
      {0, 330, {320, 82, 799, 0, 799, 0, 82}},
      // A negative width is below the mode's own width.
      {0, 0xFFF0, {320, 80, 819, 0, 819, 0, 80}},
      {1, 320, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + ", " + std::to_string(c.width));
    Machine pc;
    SetBiosMode(pc, 0x13);
    ModeX modex(pc);
    modex.ModeXSetMode(c.mode, c.width);
    const ModeXState& s = modex.state();
    EXPECT_EQ(s.PhysicalPixelWidth, c.state.PhysicalPixelWidth);
    EXPECT_EQ(s.LogicalByteWidth, c.state.LogicalByteWidth);
    EXPECT_EQ(s.LogicalHeight, c.state.LogicalHeight);
    EXPECT_EQ(s.ClipTop, c.state.ClipTop);
    EXPECT_EQ(s.ClipBottom, c.state.ClipBottom);
    EXPECT_EQ(s.ClipLeftByte, c.state.ClipLeftByte);
    EXPECT_EQ(s.ClipRightByte, c.state.ClipRightByte);
    if (c.mode == 0) {
      EXPECT_EQ(pc.vga().crtc(0x13), c.state.LogicalByteWidth / 2);
    }
  }
}

TEST(ModeXSetModeTest, UnchainsAndClearsAllFourPlanes) {
  Machine pc;
  SetBiosMode(pc, 0x13);
  pc.memory().Fill({0xA000, 0}, 0x77, 65535);
  pc.Out(0x3C8, 5);
  for (int v = 1; v <= 3; ++v) pc.Out(0x3C9, static_cast<uint8_t>(v));
  ModeX modex(pc);
  modex.ModeXSetMode(0, 200);
  EXPECT_EQ(pc.vga().sequencer(4), 0x06);
  EXPECT_EQ(pc.vga().sequencer(2), 0x0F);
  EXPECT_EQ(pc.vga().crtc(0x14), 0x00);
  EXPECT_EQ(pc.vga().crtc(0x17), 0xE3);
  EXPECT_EQ(pc.vga().crtc(0x11) & 0x80, 0);
  for (int p = 0; p < 4; ++p) {
    for (uint32_t off = 0; off < 65536; off += 997) {
      ASSERT_EQ(pc.vga().plane(p, static_cast<uint16_t>(off)), 0) << p << " " << off;
    }
  }
  // The 256-colour settings it found stay: this build sets no BIOS mode.
  EXPECT_EQ(pc.vga().mode(), 0x13);
  EXPECT_EQ(pc.vga().dac()[15], 1);
  EXPECT_EQ(pc.vga().dac()[17], 3);
}

TEST(ModeXSetModeTest, EmblemBuildSetsMode13First) {
  Machine pc;  // starts in text mode
  pc.Out(0x3C8, 5);
  for (int v = 1; v <= 3; ++v) pc.Out(0x3C9, static_cast<uint8_t>(v));
  ModeX modex(pc, ModeX::Build::kSetMode13First);
  modex.ModeXSetMode(0, 200);
  EXPECT_EQ(pc.vga().mode(), 0x13);
  EXPECT_EQ(pc.vga().sequencer(4), 0x06);
  EXPECT_EQ(pc.vga().crtc(0x17), 0xE3);
  // Mode 13h's own palette entry 5 (magenta), not the one written before.
  EXPECT_EQ(pc.vga().dac()[15], 42);
  EXPECT_EQ(pc.vga().dac()[16], 0);
}

TEST(ModeXSetModeTest, AnnouncesTheModeAlsoWhenRejected) {
  for (uint16_t mode : {uint16_t{0}, uint16_t{7}}) {
    SCOPED_TRACE(mode);
    Machine pc;
    SetBiosMode(pc, 0x13);
    std::vector<Registers> calls;
    const FarPtr bios = pc.GetVector(0x10);
    pc.SetVector(0x10, pc.RegisterCallback("watch", [&](Registers& r, std::span<const uint16_t>) {
      calls.push_back(r);
      Registers pass = r;
      pc.FarCall(bios, pass);
    }));
    ModeX modex(pc);
    modex.ModeXSetMode(mode, 200);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ax, 0xCB00);
    if (mode == 0) {
      EXPECT_EQ(calls[0].bx, 80);
      EXPECT_EQ(calls[0].cx, 320);
      EXPECT_EQ(calls[0].es, 0xA000);
    } else {
      // Nothing touched.
      EXPECT_EQ(pc.vga().sequencer(4), 0x0E);
      EXPECT_EQ(pc.vga().crtc(0x17), 0xA3);
    }
  }
}

TEST(ModeXFillTest, NothingIsDrawnBeforeTheModeIsSet) {
  Machine pc;
  SetBiosMode(pc, 0x13);
  ModeX modex(pc);
  modex.ModeXFillTriangle(0, 0, 100, 0, 0, 100, 9, 0);
  pc.Out(0x3C4, 2);
  modex.ModeXFillSpan(0, 100, 0, 9, 0);
  EXPECT_EQ(Page(pc, 0), std::vector<uint8_t>(kWidth * kHeight));
}

TEST_F(ModeXTest, SpansFillTheirPixelsThroughTheEdgeMasks) {
  struct Case {
    int16_t x1, x2;
    int first, end;  // pixels expected, first..end - 1
  };
  const std::vector<Case> cases = {
      {0, 1, 0, 1},     {1, 2, 1, 2},     {3, 5, 3, 5},     {1, 3, 1, 3},  {2, 11, 2, 11},
      {4, 8, 4, 8},     {5, 14, 5, 14},   {0, 320, 0, 320}, {-5, 3, 0, 3}, {318, 400, 318, 320},
      {-100, -4, 0, 0}, {320, 330, 0, 0}, {5, 5, 0, 0},     {6, 5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x1) + ".." + std::to_string(c.x2));
    pc.Out16(0x3C4, 0x0F02);
    pc.memory().Fill({0xA000, 0}, 0, 16000);
    pc.Out(0x3C4, 2);
    modex.ModeXFillSpan(c.x1, c.x2, 7, 44, 0);
    std::vector<uint8_t> want(kWidth * kHeight);
    for (int x = c.first; x < c.end; ++x) want[7 * kWidth + x] = 44;
    const std::vector<uint8_t> got = Page(pc, 0);
    EXPECT_EQ(got, want) << Describe(got, want);
  }
}

TEST_F(ModeXTest, SmallTriangleRowByRow) {
  modex.ModeXFillTriangle(0, 0, 10, 0, 0, 10, 5, 0);
  const std::vector<uint8_t> got = Page(pc, 0);
  for (int y = 0; y <= 11; ++y) {
    for (int x = 0; x <= 11; ++x) {
      const bool filled = y >= 1 && y <= 9 && x <= 10 - y;
      EXPECT_EQ(got[static_cast<size_t>(y * kWidth + x)], filled ? 5 : 0) << x << "," << y;
    }
  }
}

TEST_F(ModeXTest, TrianglesMatchTheRowRule) {
  using Corners = std::array<std::array<int, 2>, 3>;
  const std::vector<Corners> cases = {
      {{{10, 10}, {100, 40}, {30, 90}}},      // middle corner on the right
      {{{200, 5}, {150, 60}, {260, 150}}},    // middle corner on the left
      {{{20, 50}, {120, 50}, {60, 120}}},     // flat top
      {{{20, 50}, {120, 120}, {5, 120}}},     // flat bottom
      {{{-40, 20}, {60, 10}, {30, 150}}},     // cut at x = 0
      {{{280, 20}, {400, 90}, {300, 180}}},   // cut at x = 320
      {{{-50, 10}, {-5, 60}, {-30, 90}}},     // wholly left of the screen
      {{{320, 10}, {400, 60}, {330, 90}}},    // wholly right of the screen
      {{{10, 10}, {50, 50}, {90, 90}}},       // on one line
      {{{10, 30}, {50, 30}, {90, 30}}},       // on one row
      {{{40, 30}, {40, 30}, {40, 80}}},       // two equal corners
      {{{0, -30}, {319, 150}, {100, 250}}},   // cut at the top; below 200 lies page memory
      {{{20, -50}, {200, -50}, {100, 150}}},  // flat top above the screen
      {{{0, -100}, {50, -20}, {300, 180}}},   // middle corner above the screen too
      {{{3, 0}, {4, 199}, {5, 100}}},         // one pixel wide: rows stay empty
  };
  for (const Corners& c : cases) {
    SCOPED_TRACE(std::to_string(c[0][0]) + "," + std::to_string(c[0][1]) + " " +
                 std::to_string(c[1][0]) + "," + std::to_string(c[1][1]) + " " +
                 std::to_string(c[2][0]) + "," + std::to_string(c[2][1]));
    // Every order of the corners gives the same pixels.
    std::array<int, 3> order{0, 1, 2};
    do {
      pc.Out16(0x3C4, 0x0F02);
      pc.memory().Fill({0xA000, 0}, 0, 32000);
      auto p = [&](int i, int k) { return static_cast<int16_t>(c[order[i]][k]); };
      modex.ModeXFillTriangle(p(0, 0), p(0, 1), p(1, 0), p(1, 1), p(2, 0), p(2, 1), 0x1234, 0);
      const std::vector<uint8_t> got = Page(pc, 0, 400);
      const std::vector<uint8_t> want = ReferenceTriangle(c, 0x34, 400);
      ASSERT_EQ(got, want) << Describe(got, want);
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

TEST_F(ModeXTest, HugeCornersKeepToTheClipWindow) {
  // Corners at the ends of the range: only rows 0..819 are produced and drawn.
  modex.ModeXFillTriangle(-16384, -16384, 16383, -16384, 0, 16383, 9, 0);
  std::vector<uint8_t> want =
      ReferenceTriangle({{{-16384, -16384}, {16383, -16384}, {0, 16383}}}, 9, 819);
  std::vector<uint8_t> got = Page(pc, 0, 819);
  EXPECT_EQ(got, want) << Describe(got, want);
  // Row 819 runs past the end of the planes onto row 0, which both triangles
  // cover anyway; rows 0..818 are compared.
  modex.ModeXFillTriangle(16383, 16383, -16384, 16383, 160, -16384, 3, 0);
  want = ReferenceTriangle({{{16383, 16383}, {-16384, 16383}, {160, -16384}}}, 3, 819);
  got = Page(pc, 0, 819);
  EXPECT_EQ(got, want) << Describe(got, want);
}

TEST_F(ModeXTest, ClipRowsKeepAFillToItsPage) {
  // Corners below page 0: without the narrower window row 200 would be row 0
  // of the page at 16000.
  const std::array<std::array<int, 2>, 3> corners{{{10, 150}, {300, 200}, {100, 260}}};
  modex.ModeXSetClipRows(0, 199);
  EXPECT_EQ(modex.state().ClipTop, 0);
  EXPECT_EQ(modex.state().ClipBottom, 199);
  modex.ModeXFillTriangle(10, 150, 300, 200, 100, 260, 6, 0);
  // Rows 0..199 as the unclipped rule draws them; nothing below.
  std::vector<uint8_t> want = ReferenceTriangle(corners, 6, 200);
  want.resize(static_cast<size_t>(kWidth * 400), 0);
  const std::vector<uint8_t> got = Page(pc, 0, 400);
  EXPECT_EQ(got, want) << Describe(got, want);

  // A window from row 180 on, and one past the planes that keeps to 819 rows.
  modex.ModeXSetClipRows(180, 60000);
  EXPECT_EQ(modex.state().ClipBottom, 819);
  pc.Out16(0x3C4, 0x0F02);
  pc.memory().Fill({0xA000, 0}, 0, 32000);
  modex.ModeXFillTriangle(10, 150, 300, 200, 100, 260, 6, 0);
  want = ReferenceTriangle(corners, 6, 400);
  std::fill(want.begin(), want.begin() + kWidth * 180, 0);
  EXPECT_EQ(Page(pc, 0, 400), want);
  // A new mode opens the window again.
  modex.ModeXSetMode(0, 200);
  EXPECT_EQ(modex.state().ClipTop, 0);
  EXPECT_EQ(modex.state().ClipBottom, 819);
}

TEST_F(ModeXTest, PageOffsetSelectsThePage) {
  modex.ModeXFillTriangle(0, 0, 319, 0, 0, 199, 7, 16000);
  EXPECT_EQ(Page(pc, 0, 200), std::vector<uint8_t>(kWidth * kHeight)) << "page 0 untouched";
  std::vector<uint8_t> want = ReferenceTriangle({{{0, 0}, {319, 0}, {0, 199}}}, 7);
  std::vector<uint8_t> got = Page(pc, 16000);
  EXPECT_EQ(got, want) << Describe(got, want);
}

TEST_F(ModeXTest, SetStartShowsThePageFromTheNextRetrace) {
  struct Case {
    uint16_t x, y;
    uint16_t start;
    uint8_t pan;
  };
  for (const Case& c : {Case{0, 200, 16000, 0}, Case{0, 400, 32000, 0}, Case{1, 0, 0, 2},
                        Case{7, 3, 241, 6}, Case{0, 0, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    modex.ModeXSetStart(c.x, c.y);
    // Returned as the retrace began: the start address has just been latched.
    EXPECT_TRUE(Vga::InputStatus(pc.Now()) & 0x08);
    const int64_t frame = Vga::DotAt(pc.Now()) / Vga::kDotsPerFrame;
    EXPECT_LT(pc.Now() - Vga::RetraceStart(frame), 2 * kMicrosecond);
    EXPECT_EQ(pc.vga().latchedStart(), c.start);
    EXPECT_EQ(pc.vga().attribute(0x13), c.pan);
  }
}

TEST_F(ModeXTest, PannedStartShiftsThePicture) {
  // Two marks in page 0: pixel 1 of row 0 and pixel 4 of row 2.
  modex.ModeXFillTriangle(1, -1, 3, 1, 1, 1, 20, 0);  // row 0..1, from x = 1
  pc.Out(0x3C4, 2);
  modex.ModeXFillSpan(4, 5, 2, 21, 0);
  modex.ModeXSetStart(1, 0);
  pc.IdleUntil(Vga::FrameStart(pc.frameCount() + 1));
  const Frame& frame = pc.lastFrame();
  EXPECT_EQ(frame.pixels[0], 20) << "pixel 1 moved to the left edge";
  EXPECT_EQ(frame.pixels[2 * kWidth + 3], 21);
}

TEST(ModeXWaitTest, SameTimesWithoutIdleSkipping) {
  auto run = [](bool skipping) {
    Machine pc;
    pc.SetIdleSkipping(skipping);
    SetBiosMode(pc, 0x13);
    ModeX modex(pc);
    modex.ModeXSetMode(0, 200);
    std::vector<VirtualTime> times;
    for (int i = 0; i < 3; ++i) {
      modex.ModeXSetStart(0, static_cast<uint16_t>(200 * (i & 1)));
      times.push_back(pc.Now());
      pc.IdleUntil(pc.Now() + 3 * kMillisecond);  // into the next displayed frame
      modex.ModeXSetStart(0, 0);
      times.push_back(pc.Now());
    }
    return times;
  };
  EXPECT_EQ(run(true), run(false));
}

}  // namespace
}  // namespace kalvero::runtime
