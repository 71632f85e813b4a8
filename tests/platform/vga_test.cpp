/*
 * Drives an emulated VGA adapter through its I/O ports and the CPU window at A000h, then checks
 * plane contents, register readback, DAC entries, status timing and the indexed pixels of
 * scanned-out frames. A picture test sets a mode, programs registers, fills memory and calls Scan;
 * a new start address must also be latched with LatchAtRetrace before a scan shows it. Mode sets
 * clear the planes and reset registers, so they come before register and memory writes. The timing
 * tests need no adapter object, because the status is computed from the virtual time alone, and
 * the font tests work on the glyph bytes directly.
 */
#include "platform/vga.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/frame.h"
#include "platform/memory.h"

namespace kalvero {
namespace {

// Port helpers pass time 0, which is the first dot of a frame, so status reads through In have no
// blanking or retrace bits. Tests that care about the moment call vga.In with their own time.
class VgaTest : public ::testing::Test {
 protected:
  // Attaching is what lets WriteVga and ReadVga reach the planes: they go through mem at segment
  // A000h, not through vga itself.
  VgaTest() { mem.AttachVga(&vga); }

  void Out(uint16_t port, uint8_t v) { vga.Out(port, v, 0); }
  uint8_t In(uint16_t port) { return vga.In(port, 0); }
  // The comma operator sequences the two port writes, so the index is in place before the value
  // arrives at the data port.
  void Seq(uint8_t index, uint8_t v) { Out(0x3C4, index), Out(0x3C5, v); }
  void Gc(uint8_t index, uint8_t v) { Out(0x3CE, index), Out(0x3CF, v); }
  void Crtc(uint8_t index, uint8_t v) { Out(0x3D4, index), Out(0x3D5, v); }
  uint8_t ReadCrtc(uint8_t index) {
    Out(0x3D4, index);
    return In(0x3D5);
  }
  // Writes attribute register `index` the way the programs do: 3DAh read, then
  // index with the palette address source bit, then the value.
  void Attr(uint8_t index, uint8_t v) {
    // The status read puts the 3C0h flip-flop back to "index". Without it, the first write could
    // be taken as data for whatever register was selected before.
    In(0x3DA);
    // Bit 5 (20h) keeps the picture on. An index written without it would make the next Scan
    // return nothing but the overscan colour.
    Out(0x3C0, static_cast<uint8_t>(index | 0x20));
    Out(0x3C0, v);
  }
  // Splits the address into high byte (0Ch) and low byte (0Dh). The picture keeps the old start
  // until vga.LatchAtRetrace is called.
  void SetStart(uint16_t start) {
    Crtc(0x0C, static_cast<uint8_t>(start >> 8));
    Crtc(0x0D, static_cast<uint8_t>(start));
  }
  void WriteVga(uint16_t off, uint8_t v) { mem.Write8({0xA000, off}, v); }
  uint8_t ReadVga(uint16_t off) { return mem.Read8({0xA000, off}); }
  // Unchained 320 x 200 with byte addressing, as the mode X module sets it up.
  void SetUnchained() {
    // The mode set has to come first, since it would overwrite the registers below. Sequencer 4
    // goes from 0Eh to 06h, which drops chain 4; CRTC 17h goes from A3h to E3h, which turns on
    // byte addressing. CRTC 14h and 17h lie outside the write-protected range 0 to 7.
    vga.SetMode(0x13);
    Seq(0x04, 0x06);
    Crtc(0x14, 0x00);
    Crtc(0x17, 0xE3);
    Seq(0x02, 0x0F);
  }
  Frame Scan() {
    Frame f;
    vga.ScanOut(f);
    return f;
  }
  // Pixels are stored row by row at the frame's own width, so the same helper serves the 320-pixel
  // and 720-pixel modes. x and y must lie inside the frame; nothing is checked here.
  static uint8_t Pixel(const Frame& f, int x, int y) {
    return f.pixels[static_cast<size_t>(y) * static_cast<size_t>(f.width) + static_cast<size_t>(x)];
  }

  // mem must be declared before vga: members are built in declaration order, and vga takes mem in
  // its constructor.
  Memory mem;
  Vga vga{mem};
};

// A pattern in which nearby bytes differ, so shifts and wrong strides show.
uint8_t PatternByte(uint32_t i) {
  // The shifted terms make rows differ as well as neighbours. Byte 0 gives 0, byte 1 gives 7, and
  // byte 320, one mode 13h row further on, gives C0h ^ 01h ^ 0Ah = CBh.
  return static_cast<uint8_t>((i * 7) ^ (i >> 8) ^ (i >> 5));
}

// ---- CPU window ----------------------------------------------------------

TEST_F(VgaTest, Chain4MapsLowBitsToPlaneAndMasksOffset) {
  // With chain 4 the low two bits of the CPU offset choose the plane, and the offset inside that
  // plane is the CPU offset with those bits cleared, not divided by 4. For example 321 = 4 * 80 +
  // 1 lands in plane 1 at 320.
  struct Case {
    uint16_t cpu;
    int plane;
    uint16_t planeOffset;
  };
  const Case cases[] = {{0, 0, 0}, {1, 1, 0},     {2, 2, 0},           {3, 3, 0},
                        {4, 0, 4}, {321, 1, 320}, {0x7FFE, 2, 0x7FFC}, {0xFFFF, 3, 0xFFFC}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cpu);
    // Setting the mode again clears the planes. The first four cases share plane offset 0, so
    // leftovers from one would break the check that the other planes hold 0.
    vga.SetMode(0x13);
    const uint8_t v = static_cast<uint8_t>(0x5A ^ c.cpu);
    WriteVga(c.cpu, v);
    EXPECT_EQ(vga.plane(c.plane, c.planeOffset), v);
    for (int p = 0; p < 4; ++p) {
      if (p != c.plane) {
        EXPECT_EQ(vga.plane(p, c.planeOffset), 0) << "plane " << p;
      }
    }
    EXPECT_EQ(ReadVga(c.cpu), v);
  }
}

TEST_F(VgaTest, Chain4WritesAreGatedByMapMaskAndReadsIgnoreReadMap) {
  vga.SetMode(0x13);
  Seq(0x02, 0x05);  // planes 0 and 2
  for (uint16_t a = 0; a < 4; ++a) WriteVga(a, static_cast<uint8_t>(0x10 + a));
  EXPECT_EQ(vga.plane(0, 0), 0x10);
  EXPECT_EQ(vga.plane(1, 0), 0x00);
  EXPECT_EQ(vga.plane(2, 0), 0x12);
  EXPECT_EQ(vga.plane(3, 0), 0x00);
  // Plane 3 holds 0 at this offset, so a read that obeyed the read map would return 0 instead of
  // the bytes stored in planes 2 and 0.
  Gc(0x04, 3);
  EXPECT_EQ(ReadVga(2), 0x12);
  EXPECT_EQ(ReadVga(0), 0x10);
}

TEST_F(VgaTest, UnchainedWritesGoToEveryMaskedPlane) {
  SetUnchained();
  // F3h shows that the high four bits of the map mask are ignored: it must act like 3h and write
  // planes 0 and 1.
  const uint8_t masks[] = {0x0, 0x1, 0x2, 0x4, 0x8, 0x5, 0xA, 0xF, 0xF3};
  uint16_t off = 1234;
  for (uint8_t mask : masks) {
    SCOPED_TRACE(static_cast<int>(mask));
    Seq(0x02, mask);
    WriteVga(off, 0xC3);
    for (int p = 0; p < 4; ++p)
      EXPECT_EQ(vga.plane(p, off), (mask >> p) & 1 ? 0xC3 : 0x00) << "plane " << p;
    // A fresh offset for each mask keeps planes written under an earlier mask from being mistaken
    // for planes written under this one.
    ++off;
  }
}

TEST_F(VgaTest, UnchainedReadsReturnTheReadMapPlane) {
  SetUnchained();
  for (uint8_t p = 0; p < 4; ++p) {
    // The four planes receive different values at the same offset, FFFFh, the last byte of the
    // window. That shows the full 16-bit offset is used once chain 4 is off.
    Seq(0x02, static_cast<uint8_t>(1 << p));
    WriteVga(0xFFFF, static_cast<uint8_t>(0xA0 + p));
  }
  for (uint8_t p = 0; p < 4; ++p) {
    Gc(0x04, p);
    EXPECT_EQ(ReadVga(0xFFFF), 0xA0 + p);
  }
}

// ---- Scan-out of the 256-colour modes ------------------------------------

TEST_F(VgaTest, Mode13ShowsCpuBytesFromFourTimesTheLatchedStart) {
  vga.SetMode(0x13);
  for (uint32_t a = 0; a < 0x10000; ++a) WriteVga(static_cast<uint16_t>(a), PatternByte(a));
  const uint16_t starts[] = {0, 1, 8000, 0x3FFF};
  for (uint16_t start : starts) {
    SCOPED_TRACE(start);
    SetStart(start);
    vga.LatchAtRetrace();
    const Frame f = Scan();
    ASSERT_EQ(f.width, 320);
    ASSERT_EQ(f.height, 200);
    ASSERT_EQ(f.pixels.size(), 64000u);
    int mismatches = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        // The start address counts groups of four CPU bytes, and the cast wraps at 64K. With start
        // 3FFFh the first pixel comes from byte 65532, and pixel 4 is byte 0 again.
        const uint16_t cpu = static_cast<uint16_t>(4 * start + 320 * y + x);
        if (Pixel(f, x, y) != PatternByte(cpu)) ++mismatches;
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST_F(VgaTest, StartAddressChangesAtTheLatchAndPanningAtTheFrameStart) {
  vga.SetMode(0x13);
  for (uint32_t a = 0; a < 0x10000; ++a) WriteVga(static_cast<uint16_t>(a), PatternByte(a));
  SetStart(8000);
  // A panning value of 2 moves the picture by one pixel. The first scan therefore begins at byte 0
  // + 1, and the one after the latch at 4 * 8000 + 1 = 32001.
  Attr(0x13, 2);
  // The panning is read as the frame starts; the start address waits for the retrace.
  EXPECT_EQ(Pixel(Scan(), 0, 0), PatternByte(1));
  vga.LatchAtRetrace();
  EXPECT_EQ(vga.latchedStart(), 8000);
  EXPECT_EQ(Pixel(Scan(), 0, 0), PatternByte(32001));
}

TEST_F(VgaTest, ByteModeShowsPlaneXMod4AtStartPlus80YPlusXDiv4) {
  SetUnchained();
  // Plane p at address a gets the pattern of 4 * a + p, so the four planes together hold one
  // continuous run of pixels, and a mixed-up plane order shows as mismatches.
  for (int p = 0; p < 4; ++p) {
    Seq(0x02, static_cast<uint8_t>(1 << p));
    for (uint32_t a = 0; a < 0x10000; ++a)
      WriteVga(static_cast<uint16_t>(a), PatternByte(a * 4 + static_cast<uint32_t>(p)));
  }
  const uint16_t starts[] = {0, 16000, 0xFFF0};
  for (uint16_t start : starts) {
    SCOPED_TRACE(start);
    SetStart(start);
    vga.LatchAtRetrace();
    const Frame f = Scan();
    int mismatches = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        // A row takes 80 addresses, each supplying four pixels, one from each plane. With start
        // FFF0h the address wraps to 0 after 16 bytes, at pixel 64 of the first row.
        const uint16_t off = static_cast<uint16_t>(start + 80 * y + x / 4);
        if (Pixel(f, x, y) != PatternByte(off * 4u + static_cast<uint32_t>(x & 3))) ++mismatches;
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST_F(VgaTest, OffsetRegisterSetsTheRowStride) {
  SetUnchained();
  Crtc(0x13, 80);  // 640-pixel logical rows: 160 bytes a row in each plane
  Seq(0x02, 0x0F);
  // Marks column 0 of each row with y + 1. The highest value is 200, which still fits in a byte,
  // and no marker is 0, the value of untouched memory.
  for (uint16_t y = 0; y < 200; ++y)
    WriteVga(static_cast<uint16_t>(160 * y), static_cast<uint8_t>(y + 1));
  const Frame f = Scan();
  for (int y : {0, 1, 2, 199}) EXPECT_EQ(Pixel(f, 0, y), y + 1) << y;
}

TEST_F(VgaTest, WordModeDoublesTheAddressAndWrapsBit13IntoBit0) {
  SetUnchained();
  Crtc(0x17, 0xA3);  // mode control without byte addressing, 14h still 00h
  // Plane 0 alone is written, so the markers can appear only at pixels whose x is a multiple of 4.
  // That is why the checks look at x = 0 and x = 20.
  Seq(0x02, 0x01);
  // Clock 5 has address 5, which word mode doubles to plane offset 10. A clock covers four pixels,
  // so the byte is expected at x = 20.
  WriteVga(2 * 5, 0x11);       // clock 5 of row 0
  WriteVga(2 * 80 + 0, 0x22);  // row 1 starts at MA 80
  SetStart(0x2000);            // MA bit 13 comes back as plane address bit 0
  vga.LatchAtRetrace();
  // Address 2000h doubles to 4000h, and its bit 13 returns as bit 0, giving 4001h. Without the
  // wrap the first pixel would come from 4000h.
  WriteVga(0x4001, 0x33);
  const Frame f = Scan();
  EXPECT_EQ(Pixel(f, 0, 0), 0x33);
  SetStart(0);
  vga.LatchAtRetrace();
  const Frame g = Scan();
  EXPECT_EQ(Pixel(g, 20, 0), 0x11);
  EXPECT_EQ(Pixel(g, 0, 1), 0x22);
}

TEST_F(VgaTest, MaximumScanLineSetsHowManyFrameRowsShowEachMemoryRow) {
  struct Case {
    uint8_t maxScanLine;
    int frameRow;
    int memoryRow;
  };
  // The low bits hold the scan lines per memory row minus one, and bit 7 doubles that count. A
  // frame row stands for two scan lines, so the memory row is 2 * frameRow / lines: 43h gives four
  // lines and 2 * 199 / 4 = 99, while C0h gives one line doubled and 2 * 5 / 2 = 5.
  const Case cases[] = {
      {0x41, 0, 0},    {0x41, 1, 1},    {0x41, 199, 199},  // mode 13h: two lines a row
      {0x43, 0, 0},    {0x43, 1, 0},    {0x43, 2, 1},
      {0x43, 199, 99},                   // four lines: 100 rows fill it
      {0x40, 1, 2},    {0x40, 99, 198},  // one line a row
      {0xC0, 5, 5},                      // doubled single lines
      {0x47, 7, 1},    {0x47, 8, 2},     // eight lines
  };
  vga.SetMode(0x13);
  // 204 is the number of whole 320-byte rows that fit in the 64K window. Only x values divisible
  // by 4 are written, because the checks read column 0.
  for (uint32_t y = 0; y < 204; ++y) {
    for (uint32_t x = 0; x < 320; x += 4)
      WriteVga(static_cast<uint16_t>(320 * y + x), static_cast<uint8_t>(y));
  }
  for (const Case& c : cases) {
    // The register value is cast to int so the trace prints it as a hexadecimal number; a uint8_t
    // would be printed as a character.
    SCOPED_TRACE(testing::Message()
                 << std::hex << int{c.maxScanLine} << std::dec << " row " << c.frameRow);
    Crtc(0x09, c.maxScanLine);
    EXPECT_EQ(Pixel(Scan(), 0, c.frameRow), c.memoryRow);
  }
}

TEST_F(VgaTest, PelPanningShiftsLeftByHalfTheValueFromTheNextBytes) {
  SetUnchained();
  for (int p = 0; p < 4; ++p) {
    Seq(0x02, static_cast<uint8_t>(1 << p));
    for (uint16_t a = 0; a < 200; ++a)
      WriteVga(a, static_cast<uint8_t>(4 * a + static_cast<uint16_t>(p)));
  }
  // Pixel x of memory row 0 holds x (mod 256); row 0 is 80 bytes, row 1 follows.
  const struct {
    // Half the value, rounded down, is the shift in pixels, so odd values act like the even value
    // below them: 3 shifts by 1 and 15 by 7.
    uint8_t value;
    int shift;
  } cases[] = {{0, 0}, {2, 1}, {4, 2}, {6, 3}, {1, 0}, {3, 1}, {14, 7}, {15, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.value});
    Attr(0x13, c.value);
    vga.LatchAtRetrace();
    const Frame f = Scan();
    EXPECT_EQ(Pixel(f, 0, 0), c.shift);
    EXPECT_EQ(Pixel(f, 100, 0), 100 + c.shift);
    // With a shift of 7 the last pixel is number 326, which is stored as 326 - 256 = 70 and lies
    // in the bytes that row 1 starts with.
    EXPECT_EQ(Pixel(f, 319, 0), static_cast<uint8_t>(319 + c.shift));  // shifted in from row 1
  }
}

TEST_F(VgaTest, PelMaskIsAndedIntoEveryPixel) {
  vga.SetMode(0x13);
  WriteVga(0, 0xFF);
  WriteVga(1, 0x5A);
  // The mask changes what is shown and leaves memory alone: 5Ah & 0Fh = 0Ah.
  Out(0x3C6, 0x0F);
  EXPECT_EQ(In(0x3C6), 0x0F);
  const Frame f = Scan();
  EXPECT_EQ(Pixel(f, 0, 0), 0x0F);
  EXPECT_EQ(Pixel(f, 1, 0), 0x0A);
}

TEST_F(VgaTest, PictureShowsOnlyWithThePaletteAddressSourceBit) {
  vga.SetMode(0x13);
  WriteVga(0, 0x42);
  Attr(0x11, 0x07);  // overscan colour
  In(0x3DA);
  Out(0x3C0, 0x13);  // index 13h without bit 5: screen off
  Frame off = Scan();
  EXPECT_TRUE(
      std::all_of(off.pixels.begin(), off.pixels.end(), [](uint8_t p) { return p == 0x07; }));
  // The index written above left the flip-flop waiting for data, so this 00h is the value of
  // register 13h. Only after it is 33h taken as an index again; dropping this write would store
  // 33h as the panning.
  Out(0x3C0, 0x00);
  Out(0x3C0, 0x33);  // 13h with bit 5: on again
  EXPECT_EQ(Pixel(Scan(), 0, 0), 0x42);
}

// ---- Text mode -----------------------------------------------------------

TEST_F(VgaTest, TextModeDrawsCellsThroughAttributePaletteAndDac) {
  vga.SetMode(0x03);
  uint8_t* text = mem.Raw(0xB8000);
  const Frame blank = Scan();
  ASSERT_EQ(blank.width, 720);
  ASSERT_EQ(blank.height, 400);
  // Black but for the cursor: row 0, column 0, lines 13 and 14, light grey.
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 720; ++x) {
      const bool cursor = x < 9 && (y == 13 || y == 14);
      ASSERT_EQ(Pixel(blank, x, y), cursor ? 0x07 : 0x00) << x << "," << y;
    }
  }

  // Row 1, column 2: 'A' yellow (0Eh -> palette 3Eh) on blue; bit 7 (blink) shows it in the
  // first 16 frames.
  const size_t cell = (80 * 1 + 2) * 2;
  text[cell] = 'A';
  // 9Eh is blink bit 7, background 1 and foreground Eh. The expected pixels are the attribute
  // palette's outputs, 01h and 3Eh, not the raw colour numbers.
  text[cell + 1] = 0x9E;
  const Frame f = Scan();
  const Vga::Glyph& glyph = Vga::GlyphOf('A');
  int inked = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 9; ++x) {
      // A glyph row has eight bits with bit 7 leftmost, but a cell is nine pixels wide. For 'A'
      // the ninth column is background.
      const bool on = x < 8 && (glyph[static_cast<size_t>(y)] & (0x80 >> x));
      inked += on;
      EXPECT_EQ(Pixel(f, 2 * 9 + x, 16 + y), on ? 0x3E : 0x01) << x << "," << y;
    }
  }
  // Keeps the comparison above from passing on a blank glyph, where every pixel would be expected,
  // and found, as background.
  EXPECT_GT(inked, 20);
  const std::vector<uint8_t> rgb = f.ToRgb();
  auto rgbAt = [&](int x, int y) {
    const size_t i = (static_cast<size_t>(y) * 720 + static_cast<size_t>(x)) * 3;
    return std::vector<uint8_t>{rgb[i], rgb[i + 1], rgb[i + 2]};
  };
  // The DAC component 42 of 63 becomes 170 of 255. The pixel read is the ninth column of the cell,
  // so it is background in any glyph row.
  EXPECT_EQ(rgbAt(2 * 9 + 8, 16), (std::vector<uint8_t>{0, 0, 170}));  // blue background
}

TEST_F(VgaTest, NinthColumnRepeatsTheEighthOnlyForC0ToDF) {
  vga.SetMode(0x03);
  uint8_t* text = mem.Raw(0xB8000);
  const struct {
    uint8_t code;
    bool joins;
  } cases[] = {{0xC4, true},  {0xDB, true},  {0xDF, true}, {0xCD, true},
               {0xB1, false}, {0xB2, false}, {'_', false}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    text[2 * i] = cases[i].code;
    text[2 * i + 1] = 0x07;
  }
  const Frame f = Scan();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(int{cases[i].code});
    const int x0 = static_cast<int>(i) * 9;
    for (int y = 0; y < 16; ++y) {
      const uint8_t eighth = Pixel(f, x0 + 7, y);
      EXPECT_EQ(Pixel(f, x0 + 8, y), cases[i].joins ? eighth : 0) << y;
    }
  }
  EXPECT_EQ(Pixel(f, 8, 7), 0x07);  // the rule of 196 runs through the gap
}

// ---- Font ----------------------------------------------------------------

bool HasInk(const Vga::Glyph& g) {
  return std::any_of(g.begin(), g.end(), [](uint8_t b) { return b != 0; });
}

TEST(VgaFont, PrintableAndBlockCharactersAreDrawn) {
  EXPECT_FALSE(HasInk(Vga::GlyphOf(' ')));
  EXPECT_FALSE(HasInk(Vga::GlyphOf(0)));
  for (int c = 0x21; c <= 0x7E; ++c)
    EXPECT_TRUE(HasInk(Vga::GlyphOf(static_cast<uint8_t>(c)))) << c;
  for (int c = 0xB0; c <= 0xDF; ++c)
    EXPECT_TRUE(HasInk(Vga::GlyphOf(static_cast<uint8_t>(c)))) << c;
  // No two printable characters look the same.
  for (int a = 0x21; a <= 0x7E; ++a) {
    // Starting at a + 1 compares each pair once and keeps a character from being compared with
    // itself.
    for (int b = a + 1; b <= 0x7E; ++b) {
      EXPECT_NE(Vga::GlyphOf(static_cast<uint8_t>(a)), Vga::GlyphOf(static_cast<uint8_t>(b)))
          << a << " " << b;
    }
  }
  const Vga::Glyph& full = Vga::GlyphOf(0xDB);
  EXPECT_TRUE(std::all_of(full.begin(), full.end(), [](uint8_t b) { return b == 0xFF; }));
  for (size_t y = 0; y < 16; ++y) {
    EXPECT_EQ(Vga::GlyphOf(0xDC)[y], y >= 8 ? 0xFF : 0x00);
    EXPECT_EQ(Vga::GlyphOf(0xDF)[y], y < 8 ? 0xFF : 0x00);
  }
}

// Strokes crossing each edge of the cell, and the pieces the ink falls into:
// a gap where two strokes should meet shows as an extra piece.
struct BoxCase {
  uint8_t code;
  int up, down, left, right, pieces;
};

// Counts the lit pixels that have no lit pixel to their left, which is the number of separate
// runs: 18h gives 1 and 24h gives 2. A stroke several pixels wide still counts once.
int RunsInRow(const Vga::Glyph& g, size_t y) {
  int n = 0;
  for (int x = 0; x < 8; ++x) n += (g[y] & (0x80 >> x)) && !(x > 0 && (g[y] & (0x80 >> (x - 1))));
  return n;
}

// The same count down column x: a lit pixel starts a run when the row above is unlit or does not
// exist.
int RunsInColumn(const Vga::Glyph& g, int x) {
  int n = 0;
  for (size_t y = 0; y < 16; ++y) n += (g[y] & (0x80 >> x)) && !(y > 0 && (g[y - 1] & (0x80 >> x)));
  return n;
}

// Counts connected groups of lit pixels by flood fill from each lit pixel not yet seen. Pixels
// join through their four side neighbours only, so strokes that touch just at a corner count as
// two pieces.
int Pieces(const Vga::Glyph& g) {
  std::array<std::array<bool, 8>, 16> seen{};
  int pieces = 0;
  for (int sy = 0; sy < 16; ++sy) {
    for (int sx = 0; sx < 8; ++sx) {
      auto ink = [&](int x, int y) {
        // The range tests come before the glyph is indexed, so callers may ask about coordinates
        // outside the cell and get false.
        return x >= 0 && x < 8 && y >= 0 && y < 16 && (g[static_cast<size_t>(y)] & (0x80 >> x));
      };
      if (!ink(sx, sy) || seen[static_cast<size_t>(sy)][static_cast<size_t>(sx)]) continue;
      ++pieces;
      std::vector<std::pair<int, int>> todo{{sx, sy}};
      while (!todo.empty()) {
        // auto copies the coordinates out, so they stay valid after pop_back removes the entry.
        auto [x, y] = todo.back();
        todo.pop_back();
        if (!ink(x, y) || seen[static_cast<size_t>(y)][static_cast<size_t>(x)]) continue;
        seen[static_cast<size_t>(y)][static_cast<size_t>(x)] = true;
        // Neighbours are pushed without a check. Those outside the cell, unlit or already seen are
        // dropped when they are popped, and marking pixels as seen is what ends the loop.
        todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
      }
    }
  }
  return pieces;
}

TEST(VgaFont, BoxCharactersMeetTheCellEdgesAndJoin) {
  // For example CEh, the double cross, has two strokes at each edge, and its ink splits into four
  // separate corners. D8h, a single vertical through a double horizontal, is joined into one
  // piece.
  const BoxCase cases[] = {
      {0xC4, 0, 0, 1, 1, 1}, {0xB3, 1, 1, 0, 0, 1}, {0xC5, 1, 1, 1, 1, 1}, {0xDA, 0, 1, 0, 1, 1},
      {0xCD, 0, 0, 2, 2, 2}, {0xBA, 2, 2, 0, 0, 2}, {0xCE, 2, 2, 2, 2, 4}, {0xC9, 0, 2, 0, 2, 2},
      {0xBC, 2, 0, 2, 0, 2}, {0xCB, 0, 2, 2, 2, 3}, {0xD1, 0, 1, 2, 2, 2}, {0xD5, 0, 1, 0, 2, 1},
      {0xD6, 0, 2, 0, 1, 1}, {0xD7, 2, 2, 1, 1, 1}, {0xD8, 1, 1, 2, 2, 1}, {0xB6, 2, 2, 1, 0, 2},
      {0xC7, 2, 2, 0, 1, 2}, {0xB5, 1, 1, 2, 0, 1}, {0xBD, 2, 0, 1, 0, 1}, {0xBE, 1, 0, 2, 0, 1},
      {0xCF, 1, 0, 2, 2, 2}, {0xD0, 2, 0, 1, 1, 1},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.code});
    const Vga::Glyph& g = Vga::GlyphOf(c.code);
    EXPECT_EQ(RunsInRow(g, 0), c.up);
    EXPECT_EQ(RunsInRow(g, 15), c.down);
    EXPECT_EQ(RunsInColumn(g, 0), c.left);
    EXPECT_EQ(RunsInColumn(g, 7), c.right);
    EXPECT_EQ(Pieces(g), c.pieces);
  }
}

// ---- DAC -----------------------------------------------------------------

TEST_F(VgaTest, DacWritesKeepSixBitsAndStepTheIndexWithWrap) {
  Out(0x3C8, 255);
  // The first three values fill entry 255 cut to six bits: 171 & 63 = 43, 1, and 64 & 63 = 0. The
  // index then wraps, so the rest go to entry 0, with 255 becoming 63.
  for (uint8_t v : std::initializer_list<uint8_t>{171, 1, 64, 10, 20, 255}) Out(0x3C9, v);
  EXPECT_EQ(vga.dac()[765], 43);
  EXPECT_EQ(vga.dac()[766], 1);
  EXPECT_EQ(vga.dac()[767], 0);
  EXPECT_EQ(vga.dac()[0], 10);
  EXPECT_EQ(vga.dac()[1], 20);
  EXPECT_EQ(vga.dac()[2], 63);
  EXPECT_EQ(In(0x3C8), 1);
  Out(0x3C9, 5);  // a partial entry leaves the index where it is
  EXPECT_EQ(In(0x3C8), 1);
}

TEST_F(VgaTest, DacReadsReturnComponentsAndStepTheReadIndex) {
  Out(0x3C8, 254);
  // Nine components fill entries 254, 255 and 0, so the read loop below has to wrap in the same
  // way to return them in order.
  for (uint8_t v : std::initializer_list<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}) Out(0x3C9, v);
  Out(0x3C7, 254);
  std::vector<uint8_t> got;
  for (int i = 0; i < 9; ++i) got.push_back(In(0x3C9));
  EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(VgaTest, DacStateAndIndexReadBack) {
  Out(0x3C8, 17);
  EXPECT_EQ(In(0x3C7), 0);
  EXPECT_EQ(In(0x3C8), 17);
  Out(0x3C7, 40);
  // 3C7h reads 3 after a read index was written and 0 after a write index. Setting the read index
  // to 40 leaves the write index at 17, so the two are held apart.
  EXPECT_EQ(In(0x3C7), 3);
  EXPECT_EQ(In(0x3C8), 17);
  Out(0x3C8, 9);
  EXPECT_EQ(In(0x3C7), 0);
}

TEST_F(VgaTest, FrameCarriesTheDacAndTurnsItIntoRgb) {
  vga.SetMode(0x13);
  Out(0x3C8, 0);
  const uint8_t components[] = {0, 1, 21, 32, 42, 63};
  for (uint8_t v : components) Out(0x3C9, v);
  for (uint16_t x = 0; x < 2; ++x) WriteVga(x, static_cast<uint8_t>(x));
  const Frame f = Scan();
  EXPECT_EQ(f.dac, vga.dac());
  const std::vector<uint8_t> rgb = f.ToRgb();
  ASSERT_EQ(rgb.size(), 64000u * 3);
  // Components are scaled so that 63 reaches 255: 32 becomes 130, where a plain multiplication by
  // 4 would give 128, and 63 would stop at 252.
  EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 6),
            (std::vector<uint8_t>{0, 4, 85, 130, 170, 255}));
}

// ---- Input status 1 ------------------------------------------------------

VirtualTime AtDot(int64_t frame, int64_t line, int64_t dot) {
  // Flattens the position into one count of dots. The arithmetic is in 64 bits because a frame has
  // over 350,000 dots, and frame 70000 is far beyond what 32 bits can hold.
  return Vga::TimeOfDot(frame * Vga::kDotsPerFrame + line * Vga::kDotsPerLine + dot);
}

TEST(VgaTiming, InputStatusBitsChangeAtTheRightDots) {
  struct Case {
    int line, dot;
    uint8_t status;
  };
  const Case cases[] = {
      {0, 0, 0x00},     {0, 639, 0x00},   {0, 640, 0x01},   {0, 799, 0x01},   {1, 0, 0x00},
      {399, 639, 0x00}, {399, 640, 0x01}, {400, 0, 0x01},   {411, 799, 0x01}, {412, 0, 0x09},
      {413, 799, 0x09}, {414, 0, 0x01},   {448, 799, 0x01},
  };
  for (int64_t frame : {0, 1, 70000}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "frame " << frame << " line " << c.line << " dot " << c.dot);
      const VirtualTime t = AtDot(frame, c.line, c.dot);
      EXPECT_EQ(Vga::InputStatus(t), c.status);
      EXPECT_EQ(Vga::DotAt(t), frame * Vga::kDotsPerFrame + c.line * Vga::kDotsPerLine + c.dot);
    }
  }
  // The dot before each edge still shows the old state.
  EXPECT_EQ(Vga::InputStatus(AtDot(0, 412, 0) - 1), 0x01);
  EXPECT_EQ(Vga::InputStatus(AtDot(0, 414, 0) - 1), 0x09);
  EXPECT_EQ(Vga::InputStatus(AtDot(1, 0, 0) - 1), 0x01);
  EXPECT_EQ(Vga::InputStatus(AtDot(0, 0, 640) - 1), 0x00);
  EXPECT_EQ(Vga::InputStatus(Vga::RetraceStart(3)), 0x09);
  EXPECT_EQ(Vga::InputStatus(Vga::FrameStart(3)), 0x00);
}

// Walks every nanosecond of a frame backwards, carrying the brute-force time of
// the next change, and compares it with the model's answer.
void CheckNextChangeOverFrame(int64_t frame) {
  // Starting a little before the frame covers the edge into it. For frame 0 these times are
  // negative, so the model has to handle times below zero too.
  const VirtualTime begin = Vga::FrameStart(frame) - 5;
  VirtualTime t = Vga::FrameStart(frame + 1) + 3;
  // Finds the first change after the latest time by stepping forward; from there the loop can
  // carry the answer backwards without searching again.
  VirtualTime next = t + 1;
  while (Vga::InputStatus(next) == Vga::InputStatus(t)) ++next;
  uint8_t after = Vga::InputStatus(t);
  int64_t mismatches = 0;
  VirtualTime firstBad = -1;
  for (; t >= begin; --t) {
    const uint8_t now = Vga::InputStatus(t);
    // after holds the status one nanosecond later. If it differs from the status now, the next
    // change seen from t is at t + 1; otherwise the carried value still holds.
    if (now != after) next = t + 1;
    after = now;
    if (Vga::NextInputStatusChange(t) != next) {
      // Mismatches are counted rather than reported one by one, since a frame has millions of
      // nanoseconds. The walk runs backwards, so firstBad is the latest wrong time, not the
      // earliest.
      if (mismatches++ == 0) firstBad = t;
    }
  }
  EXPECT_EQ(mismatches, 0) << "first at t=" << firstBad << " (model "
                           << Vga::NextInputStatusChange(firstBad) << ")";
}

TEST(VgaTiming, NextInputStatusChangeAgreesWithInputStatusEverywhere) {
  CheckNextChangeOverFrame(0);
  CheckNextChangeOverFrame(1);
  CheckNextChangeOverFrame(5'000'000);  // about 20 hours in
}

TEST_F(VgaTest, StatusReadResetsTheAttributeFlipFlop) {
  vga.SetMode(0x13);
  In(0x3DA);
  Out(0x3C0, 0x33);  // index
  In(0x3DA);         // back to index
  // Without the reset this byte would have been stored in register 13h, and 2Ah would have become
  // the index.
  Out(0x3C0, 0x32);  // so this is an index, not the data of 13h
  Out(0x3C0, 0x2A);
  EXPECT_EQ(vga.attribute(0x13), 0x00);
  EXPECT_EQ(vga.attribute(0x12), 0x2A);
  EXPECT_EQ(In(0x3C0), 0x32);
  EXPECT_EQ(In(0x3C1), 0x2A);
  // The finished index and data pair has already returned the flip-flop to "index", so no status
  // read is needed before this write.
  Out(0x3C0, 0x33);
  Out(0x3C0, 0x04);
  EXPECT_EQ(vga.attribute(0x13), 0x04);
  EXPECT_EQ(vga.In(0x3DA, AtDot(0, 412, 0)), 0x09);
}

// ---- CRTC write protect --------------------------------------------------

TEST_F(VgaTest, CrtcRegisters0To7AreProtectedBy11hBit7) {
  vga.SetMode(0x13);
  ASSERT_EQ(vga.crtc(0x11), 0x8E);
  for (uint8_t i = 0; i <= 6; ++i) {
    const uint8_t before = vga.crtc(i);
    // The complement differs from the old value in every bit, so any bit that slipped through the
    // protection would show.
    Crtc(i, static_cast<uint8_t>(~before));
    EXPECT_EQ(vga.crtc(i), before) << int{i};
  }
  Crtc(0x07, 0x00);  // only the line compare bit 4 gets through
  EXPECT_EQ(vga.crtc(0x07), 0x1F & ~0x10);
  Crtc(0x07, 0xFF);
  EXPECT_EQ(vga.crtc(0x07), 0x1F);
  for (uint8_t i : std::initializer_list<uint8_t>{0x09, 0x0C, 0x0D, 0x13, 0x14, 0x17}) {
    Crtc(i, 0x5A);
    EXPECT_EQ(ReadCrtc(i), 0x5A) << int{i};
  }
  // Register 11h can be written although the protection is on, and clearing its bit 7 lifts it, so
  // the next two writes take effect in full.
  Crtc(0x11, 0x0E);
  Crtc(0x01, 0x3F);
  Crtc(0x07, 0xAA);
  EXPECT_EQ(vga.crtc(0x01), 0x3F);
  EXPECT_EQ(vga.crtc(0x07), 0xAA);
}

TEST_F(VgaTest, IndexPortsReadBackAndUnknownIndicesAreHarmless) {
  Out(0x3C4, 0x02);
  Out(0x3CE, 0x04);
  Out(0x3D4, 0x13);
  EXPECT_EQ(In(0x3C4), 0x02);
  EXPECT_EQ(In(0x3CE), 0x04);
  EXPECT_EQ(In(0x3D4), 0x13);
  Out(0x3D4, 0xF0);
  Out(0x3D5, 0x12);
  // There is no register behind index F0h: the write to it is dropped and the read gives FFh.
  EXPECT_EQ(In(0x3D5), 0xFF);
  Out(0x3C2, 0xE3);
  EXPECT_EQ(In(0x3CC), 0xE3);
  EXPECT_TRUE(Vga::Handles(0x3C0));
  EXPECT_TRUE(Vga::Handles(0x3CF));
  EXPECT_TRUE(Vga::Handles(0x3DA));
  EXPECT_FALSE(Vga::Handles(0x3D9));
  EXPECT_FALSE(Vga::Handles(0x3B4));
}

// ---- Mode sets -----------------------------------------------------------

struct RegisterCase {
  char kind;  // s sequencer, g graphics, c CRTC, a attribute
  int index;
  uint8_t value;
};

// Any kind other than s, g or c reads an attribute register, so a mistyped letter in a table is
// not reported as such.
uint8_t RegisterOf(const Vga& vga, const RegisterCase& c) {
  switch (c.kind) {
    case 's':
      return vga.sequencer(c.index);
    case 'g':
      return vga.graphics(c.index);
    case 'c':
      return vga.crtc(c.index);
    default:
      return vga.attribute(c.index);
  }
}

TEST_F(VgaTest, Mode13hSetsTheStandardState) {
  // Entry 250 is given its own colour to show that the mode set leaves it alone, while 247 is
  // among the entries it loads. The table below expects 11, 22, 33 to survive.
  Out(0x3C8, 250);
  for (uint8_t v : std::initializer_list<uint8_t>{11, 22, 33}) Out(0x3C9, v);
  // The map mask and, below, the PEL mask are moved away from their defaults, so the later checks
  // can tell that the mode set restores them.
  Seq(0x02, 0x01);
  WriteVga(0x1234, 0x77);
  Out(0x3C6, 0x00);
  vga.SetMode(0x13);
  EXPECT_EQ(vga.mode(), 0x13);
  const RegisterCase regs[] = {
      {'s', 2, 0x0F},    {'s', 4, 0x0E},    {'g', 5, 0x40},    {'g', 6, 0x05},    {'c', 0x09, 0x41},
      {'c', 0x11, 0x8E}, {'c', 0x13, 0x28}, {'c', 0x14, 0x40}, {'c', 0x17, 0xA3}, {'c', 0x0C, 0x00},
      {'a', 0x10, 0x41}, {'a', 0x05, 0x05}, {'a', 0x0F, 0x0F}, {'a', 0x13, 0x00},
  };
  for (const RegisterCase& r : regs)
    EXPECT_EQ(RegisterOf(vga, r), r.value) << r.kind << " " << r.index;
  EXPECT_EQ(vga.miscOutput(), 0x63);
  EXPECT_EQ(vga.pelMask(), 0xFF);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(vga.plane(p, 0x1234), 0);

  struct DacCase {
    int index;
    uint8_t r, g, b;
  };
  const DacCase dac[] = {
      {0, 0, 0, 0},     {1, 0, 0, 42},    {6, 42, 21, 0},  {7, 42, 42, 42},   {8, 21, 21, 21},
      {14, 63, 63, 21}, {15, 63, 63, 63}, {16, 0, 0, 0},   {31, 63, 63, 63},  {32, 0, 0, 63},
      {36, 63, 0, 63},  {40, 63, 0, 0},   {44, 63, 63, 0}, {48, 0, 63, 0},    {52, 0, 63, 63},
      {56, 31, 31, 63}, {104, 0, 0, 28},  {176, 0, 0, 16}, {247, 11, 12, 16}, {250, 11, 22, 33},
  };
  for (const DacCase& d : dac) {
    SCOPED_TRACE(d.index);
    const size_t i = static_cast<size_t>(d.index) * 3;
    EXPECT_EQ(vga.dac()[i], d.r);
    EXPECT_EQ(vga.dac()[i + 1], d.g);
    EXPECT_EQ(vga.dac()[i + 2], d.b);
  }
  // Entries 16 to 31 are a grey ramp from 0 to 63. Only the red component is compared, and it must
  // rise at each step.
  for (size_t i = 17; i < 32; ++i)
    EXPECT_GT(vga.dac()[i * 3], vga.dac()[(i - 1) * 3]) << "grey " << i;
}

TEST_F(VgaTest, Mode03hSetsTextStateEgaPaletteAndBlankTextMemory) {
  mem.Raw(0xB8000)[0] = 'X';
  mem.Raw(0xBFFFE)[0] = 'Y';
  vga.SetMode(0x13);
  // 83h is mode 3 with bit 7 set and 07h is another text mode. Both must end up as mode 03h, and
  // both must clear the text memory.
  for (uint8_t mode : std::initializer_list<uint8_t>{0x03, 0x83, 0x07}) {
    SCOPED_TRACE(int{mode});
    // Planted again on each pass, because the previous mode set has blanked the cell and a set
    // that cleared nothing would go unnoticed.
    mem.Raw(0xB8000)[0] = 'X';
    vga.SetMode(mode);
    EXPECT_EQ(vga.mode(), 0x03);
    const RegisterCase regs[] = {
        {'s', 4, 0x02},    {'g', 6, 0x0E},    {'c', 0x09, 0x4F}, {'c', 0x11, 0x8E},
        {'c', 0x13, 0x28}, {'a', 0x06, 0x14}, {'a', 0x07, 0x07}, {'a', 0x08, 0x38},
        {'a', 0x0F, 0x3F}, {'a', 0x10, 0x0C},
    };
    for (const RegisterCase& r : regs)
      EXPECT_EQ(RegisterOf(vga, r), r.value) << r.kind << " " << r.index;
    // A cell is a character byte followed by its attribute, so a space in light grey reads as the
    // word 0720h. The second check is the last cell of the 32K of text memory.
    EXPECT_EQ(mem.Read16({0xB800, 0}), 0x0720);
    EXPECT_EQ(mem.Read16({0xB800, 0x7FFE}), 0x0720);
    const struct {
      int index;
      uint8_t r, g, b;
    } dac[] = {{0, 0, 0, 0},     {1, 0, 0, 42},    {7, 42, 42, 42},  {20, 42, 21, 0},
               {56, 21, 21, 21}, {57, 21, 21, 63}, {62, 63, 63, 21}, {63, 63, 63, 63}};
    // Attribute registers point into these entries: colour 6 maps to 14h, which is entry 20,
    // brown, and colour 8 to 38h, which is entry 56, dark grey.
    for (const auto& d : dac) {
      const size_t i = static_cast<size_t>(d.index) * 3;
      EXPECT_EQ((std::array<uint8_t, 3>{vga.dac()[i], vga.dac()[i + 1], vga.dac()[i + 2]}),
                (std::array<uint8_t, 3>{d.r, d.g, d.b}))
          << d.index;
    }
  }
}

TEST_F(VgaTest, PowerOnStateIsTextMode) {
  // No SetMode call comes first, so this is the state that constructing the adapter leaves behind.
  EXPECT_EQ(vga.mode(), 0x03);
  EXPECT_EQ(mem.Read16({0xB800, 0}), 0x0720);
  EXPECT_EQ(Scan().width, 720);
}

}  // namespace
}  // namespace kalvero
