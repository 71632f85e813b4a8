// The quick ways through the VGA model against the plain ones: block writes
// into the window against one byte at a time, the vector colour lookup against
// the portable loop, and the picture's change mark against what the display
// fetches.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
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

}  // namespace
}  // namespace kalvero
