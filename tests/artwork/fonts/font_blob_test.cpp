/*
 * Checks the font blobs built into the programs against the generator that draws them. Each font
 * goes through the same tests: the blob equals a fresh one, its header is right, the programs'
 * loader restores the glyphs, and the glyphs themselves use the expected colours and shapes. The
 * expected numbers stand in Cases, and two last tests call MakeFontBlob directly for a format
 * without a base colour and for a wrong glyph size.
 */
#include "artwork/fonts/font_blob.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "artwork/fonts/font_designs.h"
#include "artwork/fonts/fonts.h"
#include "platform/machine.h"
#include "runtime/text/bitmap_font.h"
#include "tests/artwork/fonts/reference_unpack.h"

namespace kalvero::artwork::fonts {
namespace {

using testing::Concatenate;
using testing::ReferenceUnpackBlocks;

// What one font must look like. The drawing function is kept as a pointer, so each test draws the
// glyphs for itself and compares them with the compiled bytes.
struct FontCase {
  std::string name;
  FontArt (*make)();
  std::span<const uint8_t> compiled;  // the blob the programs carry
  FontFormat format;
  uint8_t width, height, baseColour;
  // Colours (value + base colour) the glyph pixels may show.
  std::set<int> colours;
  size_t blocks;
};

// Both ends are included: Range(64, 79) holds 16 colours.
std::set<int> Range(int first, int last) {
  std::set<int> s;
  for (int c = first; c <= last; ++c) s.insert(c);
  return s;
}

std::set<int> Union(std::set<int> a, const std::set<int>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// The first number after the two sizes is the base colour, then come the colours allowed on screen
// and the number of packed blocks.
std::vector<FontCase> Cases() {
  return {
      {"SetupMenu", &SetupMenuFont, kSetupMenuFont, FontFormat::kSummer, 8, 8, 254, {255}, 1},
      {"SetupStatus", &SetupStatusFont, kSetupStatusFont, FontFormat::kSummer, 3, 5, 254, {255}, 1},
      {"TitleSmall", &TitleSmallFont, kTitleSmallFont, FontFormat::kVersion2, 27, 17, 33, {34}, 2},
      {"TitleLarge", &TitleLargeFont, kTitleLargeFont, FontFormat::kVersion2, 28, 38, 22,
       Range(64, 79), 3},
      {"TextPages", &TextPagesFont, kTextPagesFont, FontFormat::kVersion2, 16, 21, 102,
       Union(Range(112, 127), {159}), 1},
  };
}

class ShowFontTest : public ::testing::TestWithParam<FontCase> {};

TEST_P(ShowFontTest, CompiledBlobIsTheGeneratorsBlob) {
  const FontCase& c = GetParam();
  const std::vector<uint8_t> made = MakeFontBlob(c.make());
  // Both ends are passed, so a difference in length fails as well as a difference in bytes.
  EXPECT_TRUE(std::equal(made.begin(), made.end(), c.compiled.begin(), c.compiled.end()));
}

TEST_P(ShowFontTest, HeaderNamesFormatSizeAndBaseColour) {
  const FontCase& c = GetParam();
  const std::span<const uint8_t> blob = c.compiled;
  // The checks below read up to byte 22, so a shorter blob must stop the test here.
  ASSERT_GT(blob.size(), 23u);
  // The first two bytes are a length, low byte first, that leaves out those two bytes themselves.
  EXPECT_EQ(blob[0] + blob[1] * 256u, blob.size() - 2);
  // The signature fills bytes 2 to 19, 18 characters in all.
  const std::string signature(blob.begin() + 2, blob.begin() + 20);
  EXPECT_EQ(signature, c.format == FontFormat::kSummer ? kSummerSignature : kVersion2Signature);
  EXPECT_EQ(blob[20], c.width);
  EXPECT_EQ(blob[21], c.height);
  EXPECT_EQ(blob[22], c.baseColour);
}

TEST_P(ShowFontTest, LoadsInTheProgramsFontLoaderToExactlyTheGlyphs) {
  const FontCase& c = GetParam();
  Machine pc;
  runtime::BitmapFont font(pc);
  runtime::FontRecord record;
  font.LoadFont(record, c.compiled);
  EXPECT_EQ(record.format, static_cast<uint16_t>(c.format));
  EXPECT_EQ(record.width, c.width);
  EXPECT_EQ(record.height, c.height);
  EXPECT_EQ(record.colour, c.baseColour);
  std::vector<uint8_t> glyphs(size_t{c.width} * c.height * kGlyphCount);
  // The loader leaves the unpacked glyphs in the virtual PC's memory, so they are read back from
  // there at one byte per pixel.
  pc.memory().ReadBlock(record.glyphs, glyphs.data(), glyphs.size());
  EXPECT_EQ(glyphs, c.make().glyphs);
}

TEST_P(ShowFontTest, CutsTheGlyphsIntoBlocksOfAtMost20000Bytes) {
  const FontCase& c = GetParam();
  // Packed data starts right after the header, whose length depends on the format.
  const auto blocks = ReferenceUnpackBlocks(c.compiled.subspan(FontHeaderLength(c.format)));
  EXPECT_EQ(blocks.size(), c.blocks);
  size_t total = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    total += blocks[i].output.size();
    // Only the last block may be shorter; a short one earlier would mean the data was cut too
    // soon.
    if (i + 1 < blocks.size()) {
      EXPECT_EQ(blocks[i].output.size(), 20000u) << "block " << i;
    }
  }
  EXPECT_EQ(total, size_t{c.width} * c.height * kGlyphCount);
}

TEST_P(ShowFontTest, EveryGlyphInksOnlyInTheFontsColoursAndDiffersFromTheOthers) {
  const FontCase& c = GetParam();
  const FontArt art = c.make();
  const size_t cell = size_t{c.width} * c.height;
  std::set<std::vector<uint8_t>> seen;
  for (int g = 0; g < kGlyphCount; ++g) {
    const std::vector<uint8_t> glyph(art.glyphs.begin() + static_cast<long>(g * cell),
                                     art.glyphs.begin() + static_cast<long>((g + 1) * cell));
    size_t ink = 0;
    for (uint8_t v : glyph) {
      // Zero is the empty background and takes no part in the colour check.
      if (v == 0) continue;
      ++ink;
      // The sum wraps as a byte would. With base 254 a value of 1 shows as 255; with base 22 the
      // values 42 to 57 show as 64 to 79.
      EXPECT_TRUE(c.colours.count((v + c.baseColour) % 256))
          << "glyph " << char(kFirstGlyphChar + g) << " value " << int(v);
    }
    EXPECT_GT(ink, 0u) << "glyph " << char(kFirstGlyphChar + g) << " is empty";
    // The insert reports false when an equal glyph is already in the set.
    EXPECT_TRUE(seen.insert(glyph).second) << "glyph " << char(kFirstGlyphChar + g) << " repeats";
  }
}

TEST_P(ShowFontTest, CommaAndFullStopSitLowInTheirCells) {
  // The drawing maps "," onto "<" and "." onto ">": those glyphs must look
  // like a comma and a full stop, ink only in the lower half.
  const FontCase& c = GetParam();
  const FontArt art = c.make();
  const size_t cell = size_t{c.width} * c.height;
  for (char ch : {'<', '>'}) {
    const size_t first = static_cast<size_t>(ch - kFirstGlyphChar) * cell;
    // Half a row is taken off so that the middle row of an odd height may hold ink. A 3 x 5 cell
    // gives 7 - 1 = 6 pixels, its top two rows.
    for (size_t i = 0; i < cell / 2 - c.width / 2; ++i) {
      EXPECT_EQ(art.glyphs[first + i], 0) << ch << " inks at row " << i / c.width;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, ShowFontTest, ::testing::ValuesIn(Cases()),
                         [](const auto& test) { return test.param.name; });

TEST(MakeFontBlob, FormatsWithoutBaseColourStartPackingAtByte22) {
  const std::vector<uint8_t> glyphs(2 * 2 * kGlyphCount, 1);
  // The base colour 99 has no place in this header: 2 length bytes, 18 of signature, width and
  // height make 22.
  const auto blob = MakeFontBlob(FontFormat::kPlain, 2, 2, 99, glyphs);
  EXPECT_EQ(std::string(blob.begin() + 2, blob.begin() + 20), kPlainSignature);
  const auto blocks = ReferenceUnpackBlocks(std::span(blob).subspan(22));
  EXPECT_EQ(Concatenate(blocks), glyphs);
}

TEST(MakeFontBlob, RejectsGlyphsOfTheWrongSize) {
  // One byte short of a full 8 x 8 set.
  const std::vector<uint8_t> glyphs(8 * 8 * kGlyphCount - 1, 0);
  EXPECT_THROW(MakeFontBlob(FontFormat::kSummer, 8, 8, 0, glyphs), std::invalid_argument);
}

}  // namespace
}  // namespace kalvero::artwork::fonts
