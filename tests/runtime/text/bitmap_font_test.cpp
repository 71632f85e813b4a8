/*
 * Builds font blobs in memory, loads them with a BitmapFont and compares the record, the glyph
 * memory and the drawn pixels with values known from how the blob was made. MakeBlob packs glyphs
 * as stored blocks, so loading goes through unpacking too. Most drawing tests use a 2 x 2 font on
 * an off-screen surface filled with 0xAA, which shows up untouched pixels. The last test loads
 * inside a DOS program, where a failed allocation ends the program with a run error.
 */
#include "runtime/text/bitmap_font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"

namespace kalvero::runtime {
namespace {

using Bytes = std::vector<uint8_t>;

// The three signatures are 18 characters long. Behind the two size bytes that puts the width at
// byte 20, the height at 21 and, in the formats that have one, the colour at 22.
constexpr std::string_view kFormat100 = "Quintavarelle Font";
constexpr std::string_view kFormat115 = "VHFont Summer 1994";
constexpr std::string_view kFormat200 = "Quintavarelle 2.0\x1A";

// A font blob with its glyph pixels in stored blocks.
Bytes MakeBlob(std::string_view signature, uint8_t width, uint8_t height, uint8_t colour,
               const Bytes& glyphs) {
  Bytes b = {0, 0};
  for (char c : signature) b.push_back(static_cast<uint8_t>(c));
  b.push_back(width);
  b.push_back(height);
  if (signature != kFormat100) b.push_back(colour);
  // 19999 glyph bytes and the marker make a block of 20000, which just fills the unpacker's work
  // buffer. Empty glyphs give a blob with a header and no blocks.
  for (size_t at = 0; at < glyphs.size(); at += 19999) {
    const size_t n = std::min<size_t>(19999, glyphs.size() - at);
    // The length word is stored low byte first and counts the marker but not itself: 45 glyph
    // bytes give 46.
    b.push_back(static_cast<uint8_t>(n + 1));
    b.push_back(static_cast<uint8_t>((n + 1) >> 8));
    b.push_back(128);
    b.insert(b.end(), glyphs.begin() + static_cast<long>(at),
             glyphs.begin() + static_cast<long>(at + n));
  }
  const size_t size = b.size() - 2;
  b[0] = static_cast<uint8_t>(size);
  b[1] = static_cast<uint8_t>(size >> 8);
  return b;
}

// Glyph i filled with the value i + 1, so every glyph is told apart.
Bytes NumberedGlyphs(uint8_t width, uint8_t height) {
  Bytes g;
  for (int i = 0; i < FontRecord::kGlyphCount; ++i) {
    g.insert(g.end(), size_t{width} * height, static_cast<uint8_t>(i + 1));
  }
  return g;
}

class BitmapFontTest : public ::testing::Test {
 protected:
  Bytes GlyphMemory(const FontRecord& r) {
    Bytes out(size_t{r.width} * r.height * FontRecord::kGlyphCount);
    pc.memory().ReadBlock(r.glyphs, out.data(), out.size());
    return out;
  }
  // An off-screen surface of 64000 bytes, cleared to `fill`.
  FarPtr Surface(uint8_t fill = 0) {
    auto block = pc.dos().Allocate(4000);
    EXPECT_TRUE(block.ok());
    pc.memory().Fill({block.value, 0}, fill, 64000);
    return {block.value, 0};
  }
  Bytes Rows(FarPtr surface, uint16_t lineWidth, int x, int y, int w, int h) {
    Bytes out;
    for (int r = 0; r < h; ++r) {
      for (int c = 0; c < w; ++c) {
        out.push_back(pc.memory().Read8(surface + (x + c + (y + r) * lineWidth)));
      }
    }
    return out;
  }

  Machine pc;
  BitmapFont font{pc};
};

TEST_F(BitmapFontTest, LoadsEachOfTheThreeSignatures) {
  struct Case {
    std::string_view signature;
    uint16_t format;
    uint8_t colour;
  };
  for (const Case& c :
       {Case{kFormat100, 100, 0}, Case{kFormat115, 115, 77}, Case{kFormat200, 200, 102}}) {
    SCOPED_TRACE(c.format);
    const Bytes glyphs = NumberedGlyphs(3, 5);
    FontRecord record;
    // The first format is given 77 as well, yet its record must come out with colour 0, since
    // MakeBlob leaves that byte out. The other two keep the byte as it is, 77 and 102.
    font.LoadFont(record, MakeBlob(c.signature, 3, 5, 77 + (c.format == 200 ? 25 : 0), glyphs));
    EXPECT_EQ(record.format, c.format);
    EXPECT_EQ(record.width, 3);
    EXPECT_EQ(record.height, 5);
    EXPECT_EQ(record.colour, c.colour);
    EXPECT_EQ(record.glyphs.off, 0);
    EXPECT_EQ(record.glyphs.seg, record.glyphSegment);
    for (int i = 0; i < FontRecord::kGlyphCount; ++i) EXPECT_EQ(record.offsets[i], i * 15);
    EXPECT_EQ(GlyphMemory(record), glyphs);
    font.FreeFont(record);
  }
}

TEST_F(BitmapFontTest, Format100TakesItsBlocksFromByte22) {
  // With no colour byte, byte 22 is already the first block's length.
  Bytes blob = MakeBlob(kFormat100, 1, 1, 0, NumberedGlyphs(1, 1));
  ASSERT_EQ(blob[22], 46);
  FontRecord record;
  font.LoadFont(record, blob);
  EXPECT_EQ(record.colour, 0);
  EXPECT_EQ(GlyphMemory(record), NumberedGlyphs(1, 1));
}

TEST_F(BitmapFontTest, UnknownSignatureLeavesTheRecordAsItWas) {
  const uint16_t freeBefore = pc.dos().FreeParagraphs();
  FontRecord record;
  // These differ from the values in the blobs, so a partly filled record would be noticed. One
  // signature below is wrong only in its last character, the other only in upper and lower case.
  record.width = 9;
  record.colour = 5;
  for (std::string_view other :
       {std::string_view("Quintavarelle 2.0 "), std::string_view("quintavarelle font")}) {
    font.LoadFont(record, MakeBlob(other, 3, 5, 1, NumberedGlyphs(3, 5)));
    EXPECT_EQ(record.format, 0);
    EXPECT_EQ(record.width, 9);
    EXPECT_EQ(record.colour, 5);
  }
  // Too short to hold a header at all.
  font.LoadFont(record, Bytes{0, 0, 'Q'});
  EXPECT_EQ(record.format, 0);
  EXPECT_EQ(pc.dos().FreeParagraphs(), freeBefore);
}

TEST_F(BitmapFontTest, LargeFontUnpacksFromThreeBlocks) {
  // 28 * 38 * 45 = 47880 bytes, stored as blocks of 19999, 19999 and 7882. The seams fall inside
  // glyphs, so a block unpacked to the wrong place would spoil the comparison.
  const Bytes glyphs = NumberedGlyphs(28, 38);
  ASSERT_EQ(glyphs.size(), 47880u);
  FontRecord record;
  font.LoadFont(record, MakeBlob(kFormat200, 28, 38, 22, glyphs));
  EXPECT_EQ(record.offsets[44], 44 * 28 * 38);
  EXPECT_EQ(GlyphMemory(record), glyphs);
}

TEST_F(BitmapFontTest, FreeFontGivesTheGlyphMemoryBack) {
  const uint16_t freeBefore = pc.dos().FreeParagraphs();
  FontRecord record;
  // 8 * 8 * 45 = 2880 bytes, or 180 paragraphs. The exact count below also shows that LoadFont
  // keeps no working memory.
  font.LoadFont(record, MakeBlob(kFormat115, 8, 8, 1, NumberedGlyphs(8, 8)));
  // The glyphs and the block's control paragraph.
  EXPECT_EQ(pc.dos().FreeParagraphs(), freeBefore - 2880 / 16 - 1);
  font.FreeFont(record);
  EXPECT_EQ(pc.dos().FreeParagraphs(), freeBefore);
}

// A 2 x 2 font whose glyph i has pixels (i + 1, 0, 0, i + 1): the zero pixels
// must show the background through.
class DrawingTest : public BitmapFontTest {
 protected:
  void SetUp() override {
    Bytes glyphs;
    for (int i = 0; i < FontRecord::kGlyphCount; ++i) {
      const uint8_t v = static_cast<uint8_t>(i + 1);
      glyphs.insert(glyphs.end(), {v, 0, 0, v});
    }
    font.LoadFont(record, MakeBlob(kFormat200, 2, 2, 0, glyphs));
    surface = Surface(0xAA);
  }
  // Glyphs start at '1', so '<' gives 12, '>' gives 14 and ']', the last of them, gives 45.
  static uint8_t GlyphValue(char c) { return static_cast<uint8_t>(c - '1' + 1); }

  FontRecord record;
  FarPtr surface;
};

TEST_F(DrawingTest, GlyphPixelsAddTheColourModulo256) {
  struct Case {
    uint8_t colour;
    char ch;
    uint8_t drawn;
  };
  for (const Case& c :
       {Case{0, '1', 1}, Case{254, '1', 255}, Case{255, '2', 1}, Case{100, ']', 145}}) {
    SCOPED_TRACE(c.colour);
    // The colour is taken from the record when drawing: 255 + 2 wraps to 1 and 100 + 45 gives 145.
    // What counts as see-through is the glyph's own zero, not the sum, so those pixels stay 0xAA
    // under each colour.
    record.colour = c.colour;
    font.DrawGlyph(surface, 320, record, static_cast<uint8_t>(c.ch));
    EXPECT_EQ(Rows(surface, 320, 0, 0, 2, 2), (Bytes{c.drawn, 0xAA, 0xAA, c.drawn}));
  }
}

TEST_F(DrawingTest, RowsFollowTheLineWidth) {
  // With a line width of 7 the glyph's rows start at 5 and 12, so its two pixels land on 5 and 13.
  font.DrawGlyph(surface + 5, 7, record, '3');
  EXPECT_EQ(Rows(surface, 7, 5, 0, 2, 2), (Bytes{3, 0xAA, 0xAA, 3}));
  EXPECT_EQ(pc.memory().Read8(surface + 7), 0xAA);  // wraps on to row 1 only at 7
}

TEST_F(DrawingTest, TextAdvancesOneCellPerCharacter) {
  struct Case {
    std::string text;
    uint8_t spacing;
    Bytes row0;  // first row of the surface, 12 pixels
  };
  const uint8_t b = 0xAA;
  // A character moves on by width plus spacing even when nothing is drawn: in "0a^1" three skipped
  // characters put the 1 at pixel 6. A glyph shows only its left pixel here, as its first row is
  // (v, 0).
  const std::vector<Case> cases = {
      {"12", 0, {1, b, 2, b, b, b, b, b, b, b, b, b}},
      {"12", 1, {1, b, b, 2, b, b, b, b, b, b, b, b}},
      {"  1", 1, {b, b, b, b, b, b, 1, b, b, b, b, b}},
      {"   ", 0, {b, b, b, b, b, b, b, b, b, b, b, b}},
      {",.<>",
       0,
       {GlyphValue('<'), b, GlyphValue('>'), b, GlyphValue('<'), b, GlyphValue('>'), b, b, b, b,
        b}},
      // No glyph below "1" or above "]": only the advance.
      {"0a^1", 0, {b, b, b, b, b, b, 1, b, b, b, b, b}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    pc.memory().Fill(surface, b, 64000);
    font.DrawText(surface, 320, record, c.spacing, c.text);
    EXPECT_EQ(Rows(surface, 320, 0, 0, 12, 1), c.row0);
  }
}

TEST_F(DrawingTest, CharMapsCommaAndFullStopAndSkipsBlank) {
  font.DrawChar(surface, 320, record, ',');
  font.DrawChar(surface + 2, 320, record, '.');
  font.DrawChar(surface + 4, 320, record, ' ');
  EXPECT_EQ(Rows(surface, 320, 0, 0, 6, 1),
            (Bytes{GlyphValue('<'), 0xAA, GlyphValue('>'), 0xAA, 0xAA, 0xAA}));
}

TEST_F(DrawingTest, TextAtPlacesTheStringAtXPlus320Y) {
  font.DrawTextAt(surface.seg, 10, 3, record, 0, "9");
  EXPECT_EQ(Rows(surface, 320, 10, 3, 2, 2), (Bytes{9, 0xAA, 0xAA, 9}));
  EXPECT_EQ(Rows(surface, 320, 0, 0, 320, 3), Bytes(960, 0xAA));
}

TEST_F(DrawingTest, DrawsIntoVideoMemoryAndShowsOnScreen) {
  Registers r;
  r.ax = 0x0013;
  pc.Int(0x10, r);
  record.colour = 40;
  font.DrawTextAt(0xA000, 100, 50, record, 0, "4");
  // The pixels are read from the displayed frame and not from memory, so time has to move on after
  // drawing. Colour 40 and glyph value 4 show as 44.
  pc.IdleUntil(Vga::FrameStart(pc.frameCount() + 2));
  const Frame& frame = pc.lastFrame();
  auto at = [&](int x, int y) { return frame.pixels[static_cast<size_t>(y * 320 + x)]; };
  EXPECT_EQ(at(100, 50), 44);
  EXPECT_EQ(at(101, 51), 44);
  EXPECT_EQ(at(101, 50), 0);
  EXPECT_EQ(at(102, 50), 0);
}

// --- Heap overflow for the glyph memory ---------------------------------------

uint8_t g_hugeSide = 0;

// The side comes in through a global because the program is made through a plain function pointer,
// which can carry no data.
class HugeFontProgram : public Program {
 public:
  void Main(Machine& pc, std::string_view) override {
    FontRecord record;
    BitmapFont font(pc);
    // No glyph data is given: the memory asked for follows from width and height alone, and its
    // allocation has to fail before any unpacking.
    font.LoadFont(record, MakeBlob(kFormat200, g_hugeSide, g_hugeSide, 0, {}));
    pc.dos().Halt(0);
  }
};

std::unique_ptr<Program> MakeHugeFontProgram() {
  return std::make_unique<HugeFontProgram>();
}

// The sizes are 648000 and 1800000 bytes; a DOS block can have at most 65535 paragraphs, which is
// 1048560 bytes.
TEST(BitmapFontHeap, GlyphMemoryThatDoesNotFitIsAHeapOverflow) {
  // 120 x 120 x 45 bytes is more than the free heap; 200 x 200 x 45 more than
  // one DOS block can be.
  for (uint8_t side : {uint8_t{120}, uint8_t{200}}) {
    SCOPED_TRACE(side);
    Machine pc;
    pc.dos().SetStdout([](std::string_view) {});
    pc.SetDiagnosticSink([](const std::string&) {});
    g_hugeSide = side;
    // 0 says that the program could be started; how it ended is in lastReport.
    EXPECT_EQ(pc.dos().ExecProgram({"huge", "HUGE.EXE", &MakeHugeFontProgram}, ""), 0);
    EXPECT_EQ(pc.dos().lastReport().runError, 203);
  }
}

}  // namespace
}  // namespace kalvero::runtime
