// The VGA register groups probed port by port: each case is a few port writes
// and the bytes a VGA gives back, in the planes, through a read or on screen.
// The expected values are worked out by hand from the registers' documented
// behaviour.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/frame.h"
#include "platform/memory.h"
#include "platform/vga.h"

namespace kalvero {
namespace {

struct Reg {
  uint8_t index, value;
};

class VgaRegisters : public ::testing::Test {
 protected:
  VgaRegisters() {
    mem.AttachVga(&vga);
    vga.SetDiagnosticSink([this](const std::string& line) { diagnostics.push_back(line); });
  }

  void Out(uint16_t port, uint8_t v) { vga.Out(port, v, 0); }
  uint8_t In(uint16_t port) { return vga.In(port, 0); }
  void Seq(uint8_t index, uint8_t v) { Out(0x3C4, index), Out(0x3C5, v); }
  void Gc(uint8_t index, uint8_t v) { Out(0x3CE, index), Out(0x3CF, v); }
  void Crtc(uint8_t index, uint8_t v) { Out(0x3D4, index), Out(0x3D5, v); }
  void Attr(uint8_t index, uint8_t v) {
    In(0x3DA);
    Out(0x3C0, static_cast<uint8_t>(index | 0x20));
    Out(0x3C0, v);
  }
  void Write(uint16_t off, uint8_t v) { mem.Write8({0xA000, off}, v); }
  uint8_t Read(uint16_t off) { return mem.Read8({0xA000, off}); }
  // Mode 13h made unchained, as the programs do it.
  void Unchained() {
    vga.SetMode(0x13);
    Seq(0x04, 0x06);
    Crtc(0x14, 0x00);
    Crtc(0x17, 0xE3);
  }
  // Puts one byte in each plane at `off` with the standard write path.
  void Planes(uint16_t off, std::array<uint8_t, 4> bytes) {
    for (int p = 0; p < 4; ++p) {
      Seq(0x02, static_cast<uint8_t>(1 << p));
      Write(off, bytes[static_cast<size_t>(p)]);
    }
    Seq(0x02, 0x0F);
  }
  std::array<uint8_t, 4> PlanesAt(uint16_t off) const {
    return {vga.plane(0, off), vga.plane(1, off), vga.plane(2, off), vga.plane(3, off)};
  }
  Frame Scan() {
    Frame f;
    vga.ScanOut(f);
    return f;
  }
  static uint8_t Pixel(const Frame& f, int x, int y) {
    return f.pixels[static_cast<size_t>(y) * static_cast<size_t>(f.width) + static_cast<size_t>(x)];
  }

  Memory mem;
  Vga vga{mem};
  std::vector<std::string> diagnostics;
};

// ---- Graphics controller: the write path ------------------------------------------

// The latches hold 33h, 55h, F0h, 0Fh (planes 0-3) from a read of the same byte.
constexpr std::array<uint8_t, 4> kLatched = {0x33, 0x55, 0xF0, 0x0F};

struct WriteCase {
  const char* name;
  std::vector<Reg> gc;  // graphics controller writes after the read
  uint8_t mapMask;
  uint8_t cpu;
  std::array<uint8_t, 4> planes;
};

TEST_F(VgaRegisters, GraphicsControllerWritePath) {
  const WriteCase cases[] = {
      {"standard state: the CPU byte", {}, 0x0F, 0xA5, {0xA5, 0xA5, 0xA5, 0xA5}},
      {"bit mask 0Fh keeps the latch's high nibble",
       {{8, 0x0F}},
       0x0F,
       0xFF,
       {0x3F, 0x5F, 0xFF, 0x0F}},
      {"bit mask 00h writes the latches back", {{8, 0x00}}, 0x0F, 0xFF, kLatched},
      {"set/reset on every plane ignores the CPU",
       {{0, 0x05}, {1, 0x0F}},
       0x0F,
       0x12,
       {0xFF, 0x00, 0xFF, 0x00}},
      {"set/reset on planes 0 and 1 only",
       {{0, 0x05}, {1, 0x03}},
       0x0F,
       0x12,
       {0xFF, 0x00, 0x12, 0x12}},
      {"set/reset without enable does nothing", {{0, 0x0F}}, 0x0F, 0x12, {0x12, 0x12, 0x12, 0x12}},
      {"rotate right by 3", {{3, 0x03}}, 0x0F, 0x81, {0x30, 0x30, 0x30, 0x30}},
      {"AND with the latches", {{3, 0x08}}, 0x0F, 0x3C, {0x30, 0x14, 0x30, 0x0C}},
      {"OR with the latches", {{3, 0x10}}, 0x0F, 0x3C, {0x3F, 0x7D, 0xFC, 0x3F}},
      {"XOR with the latches", {{3, 0x18}}, 0x0F, 0xFF, {0xCC, 0xAA, 0x0F, 0xF0}},
      {"rotate by 4, then XOR", {{3, 0x1C}}, 0x0F, 0x0F, {0xC3, 0xA5, 0x00, 0xFF}},
      {"XOR through bit mask F0h", {{3, 0x18}, {8, 0xF0}}, 0x0F, 0xFF, {0xC3, 0xA5, 0x00, 0xFF}},
      {"set/reset on plane 0, XOR",
       {{0, 0x01}, {1, 0x01}, {3, 0x18}},
       0x0F,
       0x00,
       {0xCC, 0x55, 0xF0, 0x0F}},
      {"map mask 05h gates set/reset",
       {{0, 0x0F}, {1, 0x0F}},
       0x05,
       0x00,
       {0xFF, 0x55, 0xFF, 0x0F}},
      {"write mode 1: the latches, whatever the CPU", {{5, 0x41}}, 0x0F, 0x00, kLatched},
      {"write mode 1 ignores bit mask and function",
       {{5, 0x41}, {8, 0x00}, {3, 0x18}},
       0x0F,
       0xFF,
       kLatched},
      {"write mode 2: CPU bits 0-3 become the planes' bytes",
       {{5, 0x42}},
       0x0F,
       0x0A,
       {0x00, 0xFF, 0x00, 0xFF}},
      {"write mode 2 through bit mask F0h",
       {{5, 0x42}, {8, 0xF0}},
       0x0F,
       0x0A,
       {0x03, 0xF5, 0x00, 0xFF}},
      {"write mode 2 does not rotate",
       {{5, 0x42}, {3, 0x01}},
       0x0F,
       0x05,
       {0xFF, 0x00, 0xFF, 0x00}},
      {"write mode 2, AND", {{5, 0x42}, {3, 0x08}}, 0x0F, 0x03, {0x33, 0x55, 0x00, 0x00}},
      {"write mode 3: set/reset through the CPU byte as a mask",
       {{5, 0x43}, {0, 0x06}},
       0x0F,
       0xF0,
       {0x03, 0xF5, 0xF0, 0x0F}},
      {"write mode 3: rotated CPU byte AND bit mask",
       {{5, 0x43}, {0, 0x0F}, {3, 0x04}, {8, 0x3C}},
       0x0F,
       0x0F,
       {0x33, 0x75, 0xF0, 0x3F}},
      {"write mode 3 ignores enable set/reset",
       {{5, 0x43}, {0, 0x00}, {1, 0x0F}},
       0x0F,
       0xFF,
       {0x00, 0x00, 0x00, 0x00}},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    Unchained();
    Planes(100, kLatched);
    ASSERT_EQ(Read(100), kLatched[0]);  // read map select 0; every plane is latched
    for (const Reg& r : c.gc) Gc(r.index, r.value);
    Seq(0x02, c.mapMask);
    Write(100, c.cpu);
    EXPECT_EQ(PlanesAt(100), c.planes);
  }
}

TEST_F(VgaRegisters, WriteModeOneCopiesTheLatchesOfTheLastRead) {
  Unchained();
  Planes(10, {0x01, 0x02, 0x03, 0x04});
  Planes(20, {0x11, 0x12, 0x13, 0x14});
  Gc(0x05, 0x41);
  Read(10);
  Read(20);  // the later read is what the latches hold
  Write(30, 0x00);
  EXPECT_EQ(PlanesAt(30), (std::array<uint8_t, 4>{0x11, 0x12, 0x13, 0x14}));
  // A copy of a run, read and write interleaved as REP MOVSB does, only where the map mask allows.
  Gc(0x05, 0x40);
  Planes(40, {0x21, 0x22, 0x23, 0x24});
  Planes(41, {0x31, 0x32, 0x33, 0x34});
  Gc(0x05, 0x41);
  Seq(0x02, 0x09);
  mem.Copy({0xA000, 50}, {0xA000, 40}, 2);
  EXPECT_EQ(PlanesAt(50), (std::array<uint8_t, 4>{0x21, 0x00, 0x00, 0x24}));
  EXPECT_EQ(PlanesAt(51), (std::array<uint8_t, 4>{0x31, 0x00, 0x00, 0x34}));
}

TEST_F(VgaRegisters, ChainFourWritesGoThroughTheSameWritePath) {
  vga.SetMode(0x13);
  Write(5, 0x3C);  // plane 1, offset 4
  Write(4, 0xC3);  // plane 0, offset 4
  Gc(0x08, 0x0F);
  ASSERT_EQ(Read(5), 0x3C);  // latches from offset 4 of every plane
  Write(5, 0xFF);
  EXPECT_EQ(vga.plane(1, 4), 0x3F);
  Gc(0x08, 0xFF);
  Gc(0x05, 0x41);
  Write(9, 0x00);  // plane 1, offset 8: the latch of plane 1, as the last read left it
  EXPECT_EQ(vga.plane(1, 8), 0x3C);
  Write(8, 0x00);  // plane 0, offset 8
  EXPECT_EQ(vga.plane(0, 8), 0xC3);
}

// ---- Graphics controller: read mode 1 ----------------------------------------------

struct CompareCase {
  uint8_t colourCompare, dontCare, read;
};

TEST_F(VgaRegisters, ReadModeOneComparesEveryPixelOfTheByte) {
  // Planes 33h, 55h, F0h, 0Fh: the pixels from bit 7 to bit 0 are colours 4, 6, 5, 7, 8, 10, 9, 11.
  const CompareCase cases[] = {
      {0x04, 0x0F, 0x80}, {0x0B, 0x0F, 0x01}, {0x05, 0x0F, 0x20},
      {0x07, 0x0F, 0x10}, {0x03, 0x0F, 0x00},  // no pixel is colour 3
      {0x04, 0x04, 0xF0},                      // plane 2 alone: the pixels with bit 2 set
      {0x00, 0x00, 0xFF},                      // nothing compared: everything matches
      {0x0C, 0x0C, 0x00}, {0x08, 0x0C, 0x0F}, {0x06, 0x03, 0x44},
      {0xF4, 0xFF, 0x80},  // bits 4-7 of both registers do not count
  };
  Unchained();
  Planes(7, kLatched);
  Gc(0x05, 0x48);
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::hex << "compare " << int{c.colourCompare} << " care " << int{c.dontCare});
    Gc(0x02, c.colourCompare);
    Gc(0x07, c.dontCare);
    EXPECT_EQ(Read(7), c.read);
  }
  // The read loads the latches as any read does: a write mode 1 copy takes them.
  Gc(0x05, 0x41);
  Write(8, 0x00);
  EXPECT_EQ(PlanesAt(8), kLatched);
}

// ---- CRTC: line compare ------------------------------------------------------------

struct SplitCase {
  uint16_t lineCompare;
  uint8_t maxScanLine;  // bits 0-4 of 09h
  int frameRow;
  int memoryRow;
};

TEST_F(VgaRegisters, LineCompareRestartsTheRowAddressAtZero) {
  // Mode 13h rows 0..203 hold their number + 1 at every pixel; the start
  // address shows row 10 at the top (4 x 800 = 3200 bytes).
  const SplitCase cases[] = {
      {0x3FF, 1, 0, 10},    {0x3FF, 1, 189, 199},  // the mode's 3FFh: no split
      {100, 1, 50, 60},     {100, 1, 51, 0},      {100, 1, 52, 1},
      {100, 1, 199, 148},   {0, 1, 0, 10},        {0, 1, 1, 0},
      {0, 1, 2, 1},         {0x114, 1, 11, 21},   {0x114, 1, 138, 148},
      {0x114, 1, 139, 0},                          // bit 8 from 07h bit 4
      {0x232, 1, 26, 36},   {0x232, 1, 150, 160},  // bit 9 from 09h bit 6
      {0x232, 1, 189, 199},                        // as bit 8 it would split at frame row 153
      {99, 3, 49, 34},      {99, 3, 50, 0},       {99, 3, 51, 0},
      {99, 3, 52, 1},  // four lines a row
  };
  vga.SetMode(0x13);
  for (uint32_t a = 0; a < 0x10000; ++a)
    Write(static_cast<uint16_t>(a), static_cast<uint8_t>(a / 320 + 1));
  Crtc(0x0C, 800 >> 8);
  Crtc(0x0D, 800 & 0xFF);
  vga.LatchAtRetrace();
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "line compare " << c.lineCompare << ", frame row " << c.frameRow);
    Crtc(0x18, static_cast<uint8_t>(c.lineCompare));
    // 11h protects 07h but for its bit 4.
    Crtc(0x07, static_cast<uint8_t>((c.lineCompare & 0x100) >> 4));
    Crtc(0x09, static_cast<uint8_t>(c.maxScanLine | (c.lineCompare & 0x200) >> 3));
    const Frame f = Scan();
    EXPECT_EQ(Pixel(f, 0, c.frameRow), c.memoryRow + 1);
    EXPECT_EQ(Pixel(f, 319, c.frameRow), c.memoryRow + 1) << "the whole row";
    EXPECT_EQ(vga.crtc(0x07) & ~0x10, 0x0F) << "the protected bits of 07h are kept";
  }
}

TEST_F(VgaRegisters, PanningCompatibilityLeavesTheSplitUnpanned) {
  Unchained();
  // Pixel x of memory row 0 is x; of row 1 (from the start address 80) is x + 100.
  for (int p = 0; p < 4; ++p) {
    Seq(0x02, static_cast<uint8_t>(1 << p));
    for (uint16_t b = 0; b < 80; ++b) {
      Write(b, static_cast<uint8_t>(4 * b + p));
      Write(static_cast<uint16_t>(80 + b), static_cast<uint8_t>(4 * b + p + 100));
    }
  }
  Crtc(0x0D, 80);
  vga.LatchAtRetrace();
  Crtc(0x18, 99);  // split after line 99: frame rows 50 on show address 0
  Crtc(0x07, 0x00);
  Crtc(0x09, 0x01);
  Attr(0x13, 4);  // two pixels
  const struct {
    uint8_t modeControl;
    int top, split;
  } cases[] = {{0x41, 102, 2}, {0x61, 102, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.modeControl});
    Attr(0x10, c.modeControl);
    const Frame f = Scan();
    EXPECT_EQ(Pixel(f, 0, 0), c.top);
    EXPECT_EQ(Pixel(f, 0, 50), c.split);
    EXPECT_EQ(Pixel(f, 10, 50), c.split + 10);
  }
}

// ---- DAC ---------------------------------------------------------------------------

TEST_F(VgaRegisters, DacCommitsEachTripletOnItsBlueWrite) {
  vga.SetMode(0x13);
  auto entry = [this](int i) {
    const size_t at = static_cast<size_t>(i) * 3;
    return std::array<uint8_t, 3>{vga.dac()[at], vga.dac()[at + 1], vga.dac()[at + 2]};
  };
  const std::array<uint8_t, 3> white = entry(15);
  ASSERT_EQ(white, (std::array<uint8_t, 3>{63, 63, 63}));
  Out(0x3C8, 15);
  Out(0x3C9, 1);
  Out(0x3C9, 2);
  EXPECT_EQ(entry(15), white) << "red and green wait for blue";
  EXPECT_EQ(Scan().dac[45], 63) << "and the monitor shows the old entry";
  Out(0x3C9, 3);
  EXPECT_EQ(entry(15), (std::array<uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(In(0x3C8), 16);

  // A new index drops the partial triplet: 16 keeps its colour, 20 gets the next three.
  const std::array<uint8_t, 3> before16 = entry(16);
  Out(0x3C9, 9);
  Out(0x3C9, 9);
  Out(0x3C8, 20);
  for (int v : {4, 5, 6}) Out(0x3C9, static_cast<uint8_t>(v));
  EXPECT_EQ(entry(16), before16);
  EXPECT_EQ(entry(20), (std::array<uint8_t, 3>{4, 5, 6}));
  EXPECT_EQ(In(0x3C8), 21);
}

TEST_F(VgaRegisters, DacReadIndexPrefetchesItsEntry) {
  vga.SetMode(0x13);
  Out(0x3C8, 30);
  for (int v : {1, 2, 3, 4, 5, 6}) Out(0x3C9, static_cast<uint8_t>(v));  // entries 30 and 31
  Out(0x3C7, 30);
  // Entry 30 changes after the read index was written: the reads give what was fetched.
  Out(0x3C8, 30);
  for (int v : {7, 8, 9}) Out(0x3C9, static_cast<uint8_t>(v));
  std::vector<uint8_t> got;
  for (int i = 0; i < 3; ++i) got.push_back(In(0x3C9));
  EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 3}));
  // Entry 31 was fetched as the third read of 30 stepped the index; it changes after that.
  Out(0x3C8, 31);
  for (int v : {10, 11, 12}) Out(0x3C9, static_cast<uint8_t>(v));
  got.clear();
  for (int i = 0; i < 3; ++i) got.push_back(In(0x3C9));
  EXPECT_EQ(got, (std::vector<uint8_t>{4, 5, 6}));
  // A fresh read index sees the new colours.
  Out(0x3C7, 30);
  got.clear();
  for (int i = 0; i < 6; ++i) got.push_back(In(0x3C9));
  EXPECT_EQ(got, (std::vector<uint8_t>{7, 8, 9, 10, 11, 12}));
}

// ---- Text mode: cursor and blinking ------------------------------------------------

// A card just switched on in mode 03h, so its frame counter starts at 0.
struct TextCard {
  TextCard() { mem.AttachVga(&vga); }
  void Crtc(uint8_t index, uint8_t v) {
    vga.Out(0x3D4, index, 0);
    vga.Out(0x3D5, v, 0);
  }
  uint8_t* text() { return mem.Raw(0xB8000); }
  Frame ScanAfter(int frames) {
    for (int i = 0; i < frames; ++i) vga.LatchAtRetrace();
    Frame f;
    vga.ScanOut(f);
    return f;
  }
  Memory mem;
  Vga vga{mem};
};

struct CursorCase {
  const char* name;
  std::vector<Reg> crtc;
  int frames;               // retraces before the scan
  int row, column;          // the cell on screen
  int firstLine, lastLine;  // cursor lines shown in it; firstLine > lastLine: none
};

TEST_F(VgaRegisters, TextCursorFollowsTheCrtc) {
  const CursorCase cases[] = {
      {"mode 03h: lines 13-14 at the location", {{0x0E, 0x01}, {0x0F, 0x9A}}, 0, 5, 10, 13, 14},
      {"off for frames 8 to 15", {{0x0E, 0x01}, {0x0F, 0x9A}}, 8, 5, 10, 1, 0},
      {"on again from frame 16", {{0x0E, 0x01}, {0x0F, 0x9A}}, 16, 5, 10, 13, 14},
      {"still on in frame 7", {{0x0E, 0x01}, {0x0F, 0x9A}}, 7, 5, 10, 13, 14},
      {"a full block", {{0x0A, 0x00}, {0x0B, 0x0F}, {0x0F, 0x05}}, 0, 0, 5, 0, 15},
      {"an end past the cell stops at its bottom", {{0x0A, 0x0C}, {0x0B, 0x1F}}, 0, 0, 0, 12, 15},
      {"bit 5 of 0Ah hides it", {{0x0A, 0x20}, {0x0B, 0x0F}}, 0, 0, 0, 1, 0},
      {"a start after the end hides it", {{0x0A, 0x0E}, {0x0B, 0x0D}}, 0, 0, 0, 1, 0},
      {"located by memory address: one row down with the start",
       {{0x0D, 80}, {0x0E, 0x01}, {0x0F, 0x9A}},
       16,
       4,
       10,
       13,
       14},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextCard card;
    for (const Reg& r : c.crtc) card.Crtc(r.index, r.value);
    const Frame f = card.ScanAfter(c.frames);
    // A blank cell: black except where the cursor draws light grey.
    for (int line = 0; line < 16; ++line) {
      for (int x = 0; x < 9; ++x) {
        const bool cursor = line >= c.firstLine && line <= c.lastLine;
        ASSERT_EQ(Pixel(f, c.column * 9 + x, c.row * 16 + line), cursor ? 0x07 : 0x00)
            << "line " << line << " dot " << x;
      }
    }
  }
}

TEST_F(VgaRegisters, BlinkingCellsHideTheirForegroundEverySixteenFrames) {
  const struct {
    bool blinking;
    int frame;
    uint8_t shown;
  } cases[] = {
      {true, 0, 0x3E},  {true, 15, 0x3E}, {true, 16, 0x01},
      {true, 31, 0x01}, {true, 32, 0x3E}, {false, 16, 0x3E},  // blinking off: always shown
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "frame " << c.frame << (c.blinking ? "" : " without blinking"));
    TextCard card;
    // A full block and a space, both blinking yellow on blue.
    uint8_t* text = card.text();
    text[0] = 0xDB;
    text[1] = 0x9E;
    text[2] = ' ';
    text[3] = 0x9E;
    card.Crtc(0x0A, 0x20);  // no cursor
    if (!c.blinking) {
      card.vga.In(0x3DA, 0);
      card.vga.Out(0x3C0, 0x30, 0);
      card.vga.Out(0x3C0, 0x04, 0);  // mode control without blinking
    }
    const Frame f = card.ScanAfter(c.frame);
    EXPECT_EQ(Pixel(f, 3, 8), c.shown);
    // Without blinking, bit 7 is the fourth background bit: light blue (palette 39h).
    EXPECT_EQ(Pixel(f, 9 + 3, 8), c.blinking ? 0x01 : 0x39);
  }
}

TEST_F(VgaRegisters, TextLineCompareShowsAddressZeroBelowTheSplit) {
  vga.SetMode(0x03);
  uint8_t* text = mem.Raw(0xB8000);
  for (int row = 0; row < 30; ++row) {
    text[2 * (row * 80)] = 0xDB;
    text[2 * (row * 80) + 1] = static_cast<uint8_t>(row % 15 + 1);  // colour = row % 15 + 1
  }
  Crtc(0x0A, 0x20);
  Crtc(0x0C, 0);
  Crtc(0x0D, 160);  // start two rows down
  vga.LatchAtRetrace();
  Crtc(0x18, 199);  // lines 0..199 from the start, 200.. from address 0
  Crtc(0x07, 0x0F);
  Crtc(0x09, 0x0F);
  const Frame f = Scan();
  auto colourOfRow = [](int row) { return static_cast<uint8_t>(row % 15 + 1); };
  // Through the mode's attribute palette: 1-5 as they are, 6 -> 14h, 7, 8-15 -> 38h-3Fh.
  auto palette = [](uint8_t c) {
    return static_cast<uint8_t>(c == 6 ? 0x14 : c >= 8 ? 0x30 + c : c);
  };
  EXPECT_EQ(Pixel(f, 0, 0), palette(colourOfRow(2)));
  EXPECT_EQ(Pixel(f, 0, 199),
            palette(colourOfRow(14)));  // line 199: row 12 of the part, memory row 14
  EXPECT_EQ(Pixel(f, 0, 200), palette(colourOfRow(0)));  // the split: row 0
  EXPECT_EQ(Pixel(f, 0, 216), palette(colourOfRow(1)));
}

// ---- What the model leaves out: one line each, once --------------------------------

struct UnmodelledCase {
  const char* name;
  uint16_t port;  // index port, or 3C0h (attribute) / 3C2h (misc)
  uint8_t index, value;
  const char* says;
};

TEST_F(VgaRegisters, SettingsTheModelLeavesOutAreReportedOnceEach) {
  const UnmodelledCase cases[] = {
      {"screen off", 0x3C4, 0x01, 0x21, "sequencer 01h = 21h"},
      {"odd/even in graphics", 0x3CE, 0x05, 0x50, "graphics controller 05h = 50h"},
      {"16-colour shifting", 0x3CE, 0x05, 0x00, "graphics controller 05h = 00h"},
      {"the window at B800h", 0x3CE, 0x06, 0x0D, "graphics controller 06h = 0Dh"},
      {"16-colour attribute mode", 0x3C0, 0x10, 0x01, "attribute 10h = 01h"},
      {"preset row scan", 0x3D4, 0x08, 0x03, "CRTC 08h = 03h"},
      {"a 480-line frame", 0x3D4, 0x12, 0xDF, "CRTC 12h = DFh"},
      {"the 28 MHz clock and 480 lines", 0x3C2, 0, 0xE7, "miscellaneous output = E7h"},
  };
  for (const UnmodelledCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A card of its own: each setting is reported once per run.
    Memory memory;
    Vga card(memory);
    std::vector<std::string> lines;
    card.SetDiagnosticSink([&lines](const std::string& line) { lines.push_back(line); });
    auto out = [&card](uint16_t port, uint8_t v) { card.Out(port, v, 0); };
    card.SetMode(0x13);
    out(0x3D4, 0x11);
    out(0x3D5, 0x0E);  // unprotected, as a program changing the timing does it
    for (int twice = 0; twice < 2; ++twice) {
      if (c.port == 0x3C0) {
        card.In(0x3DA, 0);
        out(0x3C0, static_cast<uint8_t>(c.index | 0x20));
        out(0x3C0, c.value);
      } else if (c.port == 0x3C2) {
        out(0x3C2, c.value);
      } else {
        out(c.port, c.index);
        out(static_cast<uint16_t>(c.port + 1), c.value);
      }
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("not modelled"), std::string::npos) << lines[0];
  }
}

TEST_F(VgaRegisters, TheShowsOwnSettingsAreAllModelled) {
  // Mode 13h, unchained with byte addressing, unprotected, split, panned, four
  // lines a row, a latch copy and back, the DAC, text mode with its cursor.
  vga.SetMode(0x13);
  Seq(0x04, 0x06);
  Seq(0x00, 0x01);
  Out(0x3C2, 0x63);
  Seq(0x00, 0x03);
  Crtc(0x11, 0x0E);
  Crtc(0x14, 0x00);
  Crtc(0x17, 0xE3);
  Crtc(0x13, 0x50);
  Crtc(0x18, 100);
  Crtc(0x07, 0x0F);
  Crtc(0x09, 0x03);
  Crtc(0x0C, 0x3E);
  Crtc(0x0D, 0x80);
  Attr(0x10, 0x61);
  Attr(0x13, 0x06);
  Gc(0x05, 0x41);
  Gc(0x08, 0x0F);
  Gc(0x03, 0x18);
  Gc(0x05, 0x40);
  Gc(0x04, 0x02);
  Out(0x3C8, 0);
  for (int i = 0; i < 6; ++i) Out(0x3C9, 0x3F);
  vga.SetMode(0x03);
  Crtc(0x0A, 0x06);
  Crtc(0x0B, 0x07);
  Crtc(0x0E, 0x00);
  Crtc(0x0F, 0x50);
  EXPECT_TRUE(diagnostics.empty()) << diagnostics.front();
}

}  // namespace
}  // namespace kalvero
