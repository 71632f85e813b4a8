// The quick ways through the VGA model against the plain ones: block writes
// into the window against one byte at a time, the vector colour lookup against
// the portable loop, the picture's change mark against what the display
// fetches, and the scan-out's whole-picture copy against the display's fetches
// worked out pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/frame.h"
#include "platform/memory.h"
#include "platform/vga.h"

namespace kalvero {
namespace {

struct Pc {
  Memory mem;
  Vga vga{mem};
  Pc() { mem.AttachVga(&vga); }
  void Seq(uint8_t index, uint8_t v) { vga.Out(0x3C4, index, 0), vga.Out(0x3C5, v, 0); }
  void Gc(uint8_t index, uint8_t v) { vga.Out(0x3CE, index, 0), vga.Out(0x3CF, v, 0); }
  void Crtc(uint8_t index, uint8_t v) { vga.Out(0x3D4, index, 0), vga.Out(0x3D5, v, 0); }
  void Attr(uint8_t index, uint8_t v) {
    vga.In(0x3DA, 0);
    vga.Out(0x3C0, static_cast<uint8_t>(index | 0x20), 0);
    vga.Out(0x3C0, v, 0);
  }
};

// The register settings the cases run under: chain-4 and unchained, map masks
// of none, one, two, three and all planes, and a write mode that goes through
// the latches.
struct Setting {
  bool chain4;
  uint8_t mapMask;
  bool writeMode1;
};

void Apply(Pc& pc, const Setting& s) {
  pc.vga.SetMode(0x13);
  // Something in every plane first, and the latches loaded from it.
  std::vector<uint8_t> pattern(0x10000);
  for (uint32_t a = 0; a < 0x10000; ++a) pattern[a] = static_cast<uint8_t>(a * 5 + 1);
  for (int p = 0; p < 4; ++p) {
    pc.Seq(0x02, static_cast<uint8_t>(1 << p));
    pc.vga.WriteWindowBlock(0, pattern.data() + p, 0x10000 - 4);
  }
  if (!s.chain4) {
    pc.Seq(0x04, 0x06);
    pc.Crtc(0x14, 0x00);
    pc.Crtc(0x17, 0xE3);
  }
  pc.vga.ReadWindow(0x1234);
  pc.Seq(0x02, s.mapMask);
  if (s.writeMode1) pc.Gc(0x05, 0x41);
}

std::vector<Setting> Settings() {
  std::vector<Setting> settings;
  for (bool chain4 : {true, false}) {
    for (int mask : {0x0, 0x1, 0x6, 0xB, 0xF}) {
      settings.push_back({chain4, static_cast<uint8_t>(mask), false});
    }
    settings.push_back({chain4, 0x0F, true});
  }
  return settings;
}

void ExpectSamePlanes(const Pc& a, const Pc& b) {
  for (int p = 0; p < 4; ++p) {
    for (uint32_t o = 0; o < 0x10000; ++o) {
      if (a.vga.plane(p, static_cast<uint16_t>(o)) != b.vga.plane(p, static_cast<uint16_t>(o))) {
        ADD_FAILURE() << "plane " << p << " offset " << o;
        return;
      }
    }
  }
}

TEST(VgaFastPathsTest, BlockCopiesFillsAndWritesIntoTheWindowActAsSingleWrites) {
  std::mt19937 random(23);
  std::vector<uint8_t> data(0x10000);
  for (auto& b : data) b = static_cast<uint8_t>(random());
  // Odd starts and lengths, the whole window, and a run that ends at its top.
  const struct {
    uint16_t offset;
    uint32_t count;
  } runs[] = {{0, 0x10000}, {3, 20001}, {0x7FFF, 13}, {0xFFF0, 16}, {1, 2}};
  for (const Setting& s : Settings()) {
    for (const auto& run : runs) {
      SCOPED_TRACE(::testing::Message()
                   << "chain-4 " << s.chain4 << " map mask " << int(s.mapMask) << " write mode 1 "
                   << s.writeMode1 << " at " << run.offset << " count " << run.count);
      for (int op = 0; op < 3; ++op) {
        auto block = std::make_unique<Pc>(), single = std::make_unique<Pc>();
        Apply(*block, s);
        Apply(*single, s);
        const FarPtr dst{0xA000, run.offset};
        const FarPtr src{0x2000, 0};
        block->mem.WriteBlock(src, data.data(), run.count);
        single->mem.WriteBlock(src, data.data(), run.count);
        for (uint32_t i = 0; i < run.count; ++i) {
          const uint8_t v = op == 1 ? uint8_t{0x5C} : data[i];
          single->mem.Write8(dst + static_cast<int>(i), v);
        }
        if (op == 0) block->mem.Copy(dst, src, run.count);
        if (op == 1) block->mem.Fill(dst, 0x5C, run.count);
        if (op == 2) block->mem.WriteBlock(dst, data.data(), run.count);
        ExpectSamePlanes(*block, *single);
      }
    }
  }
}

// A segment view's block write against its Set calls: plain memory, the
// window (chain-4, unchained, through the latches), text memory, a segment
// that straddles the window's start, and offsets that wrap.
TEST(VgaFastPathsTest, ASegmentViewsBlockWriteActsAsItsSets) {
  std::vector<uint8_t> data(600);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
  const Setting settings[] = {{true, 0x0F, false}, {false, 0x06, false}, {true, 0x0F, true}};
  const struct {
    uint16_t segment;
    uint16_t offset;
    uint32_t count;
  } runs[] = {{0x2000, 0x0010, 300}, {0x2000, 0xFFF0, 40}, {0xA000, 0x0100, 300},
              {0xA000, 0xFFF0, 40},  {0xB800, 0xFFF0, 40}, {0x9FF0, 0xFF00, 600}};
  for (const Setting& s : settings) {
    for (const auto& run : runs) {
      SCOPED_TRACE(::testing::Message() << "chain-4 " << s.chain4 << " write mode 1 "
                                        << s.writeMode1 << " at " << std::hex << run.segment << ":"
                                        << run.offset << " count " << std::dec << run.count);
      auto block = std::make_unique<Pc>(), single = std::make_unique<Pc>();
      Apply(*block, s);
      Apply(*single, s);
      block->mem.TakeTextWritten();
      single->mem.TakeTextWritten();
      SegmentView(block->mem, run.segment).WriteBlock(run.offset, data.data(), run.count);
      SegmentView view(single->mem, run.segment);
      for (uint32_t i = 0; i < run.count; ++i) {
        view.Set(static_cast<uint16_t>(run.offset + i), data[i]);
      }
      ExpectSamePlanes(*block, *single);
      EXPECT_EQ(std::memcmp(block->mem.Raw(0), single->mem.Raw(0), Memory::kSize), 0);
      EXPECT_EQ(block->mem.TakeTextWritten(), single->mem.TakeTextWritten());
    }
  }
}

TEST(VgaFastPathsTest, TheVectorColourLookupGivesThePortableLoopsWords) {
  std::mt19937 random(7);
  for (bool sameTop : {true, false}) {
    std::vector<uint32_t> palette(256);
    for (auto& c : palette) {
      const auto r = static_cast<uint32_t>(random());
      c = sameTop ? (0xFF000000u | (r & 0xFFFFFF)) : r;
    }
    for (size_t count : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{200},
                         size_t{64000}, size_t{288000}}) {
      std::vector<uint8_t> indices(count);
      for (size_t i = 0; i < count; ++i) indices[i] = static_cast<uint8_t>(random());
      // Every index somewhere, when there is room.
      for (size_t i = 0; i < count && i < 256; ++i)
        indices[count - 1 - i] = static_cast<uint8_t>(i);
      std::vector<uint32_t> fast(count + 1, 0xDEADBEEF), portable(count + 1, 0xDEADBEEF);
      LookUpColours(indices.data(), count, palette.data(), fast.data());
      LookUpColoursPortable(indices.data(), count, palette.data(), portable.data());
      EXPECT_EQ(fast, portable) << "count " << count << " same top byte " << sameTop;
      for (size_t i = 0; i < count; ++i) {
        if (portable[i] != palette[indices[i]]) {
          ADD_FAILURE() << "pixel " << i;
          break;
        }
      }
    }
  }
}

TEST(VgaFastPathsTest, OnlyWritesTheDisplayFetchesOrItsRegistersMarkThePictureChanged) {
  Pc pc;
  pc.vga.SetMode(0x13);
  // Unchained, byte mode: pages of 16000 bytes, the first one shown.
  pc.Seq(0x04, 0x06);
  pc.Crtc(0x14, 0x00);
  pc.Crtc(0x17, 0xE3);
  pc.Seq(0x02, 0x0F);
  pc.vga.LatchAtRetrace();
  pc.vga.TakePictureChanged();
  EXPECT_FALSE(pc.vga.TakePictureChanged());

  // The hidden page, and map mask and graphics controller settings: no change.
  pc.mem.Fill({0xA000, 16384}, 0x21, 16000);
  pc.vga.WriteWindow(40000, 0x22);
  pc.Seq(0x02, 0x03);
  pc.Gc(0x08, 0xFF);
  EXPECT_FALSE(pc.vga.TakePictureChanged());
  Frame before;
  pc.vga.ScanOut(before);

  // A byte of the shown page changes it.
  pc.vga.WriteWindow(80 * 100 + 7, 0x23);
  EXPECT_TRUE(pc.vga.TakePictureChanged());
  // The next start address: the register write changes it, and so does a
  // write to that page until it is latched, as the monitor shows it then.
  pc.Crtc(0x0C, 16384 >> 8);
  pc.Crtc(0x0D, 0);
  EXPECT_TRUE(pc.vga.TakePictureChanged());
  pc.vga.WriteWindow(16384 + 5, 0x24);
  EXPECT_TRUE(pc.vga.TakePictureChanged());
  pc.vga.LatchAtRetrace();
  EXPECT_TRUE(pc.vga.TakePictureChanged()) << "the start address latched";
  pc.vga.WriteWindow(0, 0x25);
  EXPECT_FALSE(pc.vga.TakePictureChanged()) << "the old page is hidden now";
  Frame after;
  pc.vga.ScanOut(after);
  EXPECT_EQ(after.pixels[0], 0x21);
  EXPECT_EQ(after.pixels[4 * 5 + 1], 0x24) << "plane 1 of offset 16389";
  EXPECT_NE(after.pixels, before.pixels);

  // A DAC entry changes it; a write in text mode's unused planes does not.
  pc.vga.Out(0x3C8, 7, 0);
  EXPECT_FALSE(pc.vga.TakePictureChanged()) << "an index alone";
  for (int c = 0; c < 3; ++c) pc.vga.Out(0x3C9, 40, 0);
  EXPECT_TRUE(pc.vga.TakePictureChanged());
  pc.vga.SetMode(0x03);
  pc.vga.TakePictureChanged();
  pc.mem.TakeTextWritten();
  pc.vga.WriteWindow(0, 0x26);
  EXPECT_FALSE(pc.vga.TakePictureChanged());
}

// The display registers a case sets after mode 13h, and the picture they show
// worked out from docs/vga.md one pixel at a time.
struct Display {
  std::string name;
  uint16_t start = 0;
  uint8_t panning = 0;  // attribute 13h
  uint16_t lineCompare = 0x3FF;
  uint8_t offset = 40;         // CRTC 13h
  uint8_t maxScanLine = 0x01;  // CRTC 09h bits 0-4 and 7 (bit 6 is the line compare's)
  uint8_t underline = 0x40;    // CRTC 14h: bit 6 doubleword
  uint8_t modeControl = 0xA3;  // CRTC 17h: bit 6 byte mode
  uint8_t attrMode = 0x41;     // attribute 10h: bit 5 leaves the split unpanned
  uint8_t pelMask = 0xFF;
  bool chain4 = true;
};

void Show(Pc& pc, const Display& d) {
  pc.Seq(0x04, d.chain4 ? 0x0E : 0x06);
  pc.Crtc(0x14, d.underline);
  pc.Crtc(0x17, d.modeControl);
  pc.Crtc(0x13, d.offset);
  pc.Crtc(0x18, static_cast<uint8_t>(d.lineCompare));
  pc.Crtc(0x07, static_cast<uint8_t>((d.lineCompare & 0x100) >> 4));
  pc.Crtc(0x09, static_cast<uint8_t>(d.maxScanLine | (d.lineCompare & 0x200) >> 3));
  pc.Crtc(0x0C, static_cast<uint8_t>(d.start >> 8));
  pc.Crtc(0x0D, static_cast<uint8_t>(d.start));
  pc.vga.LatchAtRetrace();
  pc.Attr(0x10, d.attrMode);
  pc.Attr(0x13, d.panning);
  pc.vga.Out(0x3C6, d.pelMask, 0);
}

std::vector<uint8_t> FetchedPicture(const Pc& pc, const Display& d) {
  std::vector<uint8_t> picture;
  const int linesPerRow = ((d.maxScanLine & 0x1F) + 1) * ((d.maxScanLine & 0x80) ? 2 : 1);
  for (int y = 0; y < 200; ++y) {
    const int line = 2 * y;  // of the 400 the monitor shows
    const bool split = line > d.lineCompare;
    const int row = (split ? line - d.lineCompare - 1 : line) / linesPerRow;
    const auto rowStart = static_cast<uint16_t>((split ? 0 : d.start) + row * 2 * d.offset);
    const int shift = split && (d.attrMode & 0x20) ? 0 : (d.panning & 0x0F) / 2;
    for (int x = 0; x < 320; ++x) {
      const int dot = x + shift;
      const auto ma = static_cast<uint16_t>(rowStart + dot / 4);
      uint16_t address;
      if (d.underline & 0x40) {
        address = static_cast<uint16_t>(4 * ma);
      } else if (d.modeControl & 0x40) {
        address = ma;
      } else {
        address = static_cast<uint16_t>(2 * ma | ((ma >> 13) & 1));
      }
      picture.push_back(static_cast<uint8_t>(pc.vga.plane(dot % 4, address) & d.pelMask));
    }
  }
  return picture;
}

TEST(VgaFastPathsTest, ScanOutShowsWhatTheDisplayFetchesUnderEveryAddressSetting) {
  auto with = [](std::string name, auto change) {
    Display d;
    d.name = std::move(name);
    change(d);
    return d;
  };
  // Mode 13h and each setting that moves it off the one-copy picture, on both
  // sides of where it stops being one: the top of memory (64000 bytes from
  // 4 x 382 end at 10000h with the 8 panning bytes), a split inside or just
  // below the picture, other strides, rows and address modes.
  const std::vector<Display> displays = {
      with("mode 13h", [](Display&) {}),
      with("start 1", [](Display& d) { d.start = 1; }),
      with("start 8000", [](Display& d) { d.start = 8000; }),
      with("start 382, the last in one piece", [](Display& d) { d.start = 382; }),
      with("start 382 panned 7", [](Display& d) { d.start = 382, d.panning = 7 * 2; }),
      with("start 383, the fetch wraps", [](Display& d) { d.start = 383; }),
      with("start 383 panned 7, the picture wraps",
           [](Display& d) { d.start = 383, d.panning = 7 * 2; }),
      with("start 3FFFh", [](Display& d) { d.start = 0x3FFF; }),
      with("start 4000h, 4 x start wraps to 0", [](Display& d) { d.start = 0x4000; }),
      with("panning 1 (no shift)", [](Display& d) { d.panning = 1; }),
      with("panning 2", [](Display& d) { d.panning = 2; }),
      with("panning 15", [](Display& d) { d.panning = 15; }),
      with("line compare 397: the last row split", [](Display& d) { d.lineCompare = 397; }),
      with("line compare 398: below the picture", [](Display& d) { d.lineCompare = 398; }),
      with("line compare 200 panned", [](Display& d) { d.lineCompare = 200, d.panning = 4; }),
      with("line compare 200, split unpanned",
           [](Display& d) { d.lineCompare = 200, d.panning = 4, d.attrMode = 0x61; }),
      with("line compare 0 from start 800", [](Display& d) { d.lineCompare = 0, d.start = 800; }),
      with("offset 41", [](Display& d) { d.offset = 41; }),
      with("offset 80", [](Display& d) { d.offset = 80; }),
      with("offset 20", [](Display& d) { d.offset = 20; }),
      with("one line a row", [](Display& d) { d.maxScanLine = 0x00; }),
      with("four lines a row", [](Display& d) { d.maxScanLine = 0x03; }),
      with("double scan of one-line rows", [](Display& d) { d.maxScanLine = 0x80; }),
      with("double scan of two-line rows", [](Display& d) { d.maxScanLine = 0x81; }),
      with("chain-4 off, doubleword shown", [](Display& d) { d.chain4 = false; }),
      with("unchained byte mode",
           [](Display& d) { d.chain4 = false, d.underline = 0, d.modeControl = 0xE3; }),
      with("byte mode from FFF0h",
           [](Display& d) {
             d.chain4 = false, d.underline = 0, d.modeControl = 0xE3, d.start = 0xFFF0;
           }),
      with("word mode", [](Display& d) { d.underline = 0, d.start = 0x2000; }),
      with("pel mask 0Fh", [](Display& d) { d.pelMask = 0x0F; }),
  };
  auto pc = std::make_unique<Pc>();
  for (const Display& d : displays) {
    SCOPED_TRACE(d.name);
    pc->vga.SetMode(0x13);
    // Plane p's byte at offset o differs from its neighbours in both.
    pc->Seq(0x04, 0x06);
    for (int p = 0; p < 4; ++p) {
      pc->Seq(0x02, static_cast<uint8_t>(1 << p));
      for (uint32_t o = 0; o < 0x10000; ++o) {
        const uint32_t i = 4 * o + static_cast<uint32_t>(p);
        pc->vga.WriteWindow(static_cast<uint16_t>(o), static_cast<uint8_t>(i * 7 ^ i >> 9));
      }
    }
    pc->Seq(0x02, 0x0F);
    Show(*pc, d);
    Frame frame;
    frame.pixels.assign(64000, 0xEE);  // a frame used before
    pc->vga.ScanOut(frame);
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 200);
    const std::vector<uint8_t> expected = FetchedPicture(*pc, d);
    ASSERT_EQ(frame.pixels.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      if (frame.pixels[i] != expected[i]) {
        ADD_FAILURE() << "pixel " << i % 320 << "," << i / 320 << ": " << int{frame.pixels[i]}
                      << " not " << int{expected[i]};
        break;
      }
    }
  }
}

TEST(VgaFastPathsTest, TheThirtyTwoBitFrameGivesEachPixelItsDacColourInEightBits) {
  // Every index, and every 6-bit level in each component, in a frame longer
  // than one vector step and not a whole number of them.
  Frame frame;
  frame.pixels.resize(64000 + 37);
  for (size_t i = 0; i < frame.pixels.size(); ++i)
    frame.pixels[i] = static_cast<uint8_t>(i * 11 + i / 256);
  for (int e = 0; e < 256; ++e) {
    frame.dac[3 * e] = static_cast<uint8_t>(e & 63);
    frame.dac[3 * e + 1] = static_cast<uint8_t>((e >> 2) ^ 21);
    frame.dac[3 * e + 2] = static_cast<uint8_t>(63 - (e * 5 & 63));
  }
  std::vector<uint32_t> argb(frame.pixels.size() + 1, 0xDEADBEEF);
  frame.ToArgb(argb.data());
  auto eightBits = [](uint8_t v6) { return static_cast<uint32_t>(std::lround(v6 * 255.0 / 63.0)); };
  for (size_t i = 0; i < frame.pixels.size(); ++i) {
    const uint8_t* c = &frame.dac[3 * size_t{frame.pixels[i]}];
    const uint32_t expected =
        0xFF000000u | eightBits(c[0]) << 16 | eightBits(c[1]) << 8 | eightBits(c[2]);
    if (argb[i] != expected) {
      ADD_FAILURE() << "pixel " << i << " index " << int{frame.pixels[i]};
      break;
    }
  }
  EXPECT_EQ(argb.back(), 0xDEADBEEF) << "nothing past the frame";
}

// An unchained block write reaches offsets in four banks; it may mark the
// picture changed only where one of its single writes would.  The lines
// shown from address 128 fetch up to 16129 (82 clocks a line, for the
// panning), so the 256-byte block at word 16128 is fetched in banks 0 and 1
// but not in banks 2 and 3.
TEST(VgaFastPathsTest, UnchainedBlocksMarkThePictureChangedExactlyWhereSingleWritesWould) {
  Pc pc;
  pc.vga.SetMode(0x13);
  pc.Seq(0x04, 0x06);
  pc.Crtc(0x14, 0x00);
  pc.Crtc(0x17, 0xE3);
  pc.Crtc(0x0C, 0);
  pc.Crtc(0x0D, 128);
  pc.vga.LatchAtRetrace();
  std::vector<uint8_t> data(64, 0x5A);
  const FarPtr src{0x2000, 0};
  pc.mem.WriteBlock(src, data.data(), data.size());
  int changed = 0, unchanged = 0;
  for (uint8_t mask : {uint8_t{0x1}, uint8_t{0x4}, uint8_t{0x6}, uint8_t{0xF}}) {
    pc.Seq(0x02, mask);
    for (uint16_t offset = 16116; offset <= 16136; ++offset) {
      for (uint32_t count : {1u, 2u, 3u, 6u, 40u}) {
        for (int op = 0; op < 3; ++op) {
          SCOPED_TRACE(::testing::Message() << "map mask " << int(mask) << " at " << offset
                                            << " count " << count << " op " << op);
          pc.vga.TakePictureChanged();
          const FarPtr dst{0xA000, offset};
          for (uint32_t i = 0; i < count; ++i) pc.mem.Write8(dst + static_cast<int>(i), 0x5A);
          const bool single = pc.vga.TakePictureChanged();
          if (op == 0) pc.mem.Copy(dst, src, count);
          if (op == 1) pc.mem.Fill(dst, 0x5A, count);
          if (op == 2) pc.mem.WriteBlock(dst, data.data(), count);
          EXPECT_EQ(pc.vga.TakePictureChanged(), single);
          ++(single ? changed : unchanged);
        }
      }
    }
  }
  EXPECT_GT(changed, 0);
  EXPECT_GT(unchanged, 0);
}

}  // namespace
}  // namespace kalvero
