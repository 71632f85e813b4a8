/*
 * Renders a font to an enlarged RGB picture for checking by eye. WriteFontPreview builds the
 * glyphs, fills an indexed canvas with the backdrop, draws the glyph table and a sample line over
 * it, then turns each index into RGB while scaling up. The font's name selects both the sample
 * settings (LookOf) and the colours (PaletteEntry), so a renamed font needs both updated.
 */
#include "artwork/fonts/font_preview.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/screen/palette_table.h"
#include "support/png_file.h"

namespace kalvero::artwork::fonts {
namespace {

struct Look {
  std::string_view sample;
  int spacing;
  int scale;
  uint8_t drawColour;  // what the program sets the record's colour to
  // Backdrop colours, one per band of 14 rows, cycling.
  std::vector<uint8_t> backdrop;
};

// The title's closing scroller and the text pages draw with the standard
// table; the setup's white and the title's text blue come from palettes the
// pictures bring, so the previews stand in for those.
std::array<uint8_t, 3> PaletteEntry(std::string_view font, uint8_t index) {
  // Ink value 1 drawn with colour 254 lands on index 255, the one shown as white; other indices
  // get the background colour.
  if (font == "kSetupMenuFont" || font == "kSetupStatusFont") {
    return index == 255 ? std::array<uint8_t, 3>{63, 63, 63} : std::array<uint8_t, 3>{12, 16, 24};
  }
  if (font == "kTitleSmallFont") {
    return index == 34 ? std::array<uint8_t, 3>{0, 32, 55} : std::array<uint8_t, 3>{0, 0, 0};
  }
  const auto& table = runtime::kStandardPaletteTable;
  return {table[index * 3u], table[index * 3u + 1], table[index * 3u + 2]};
}

Look LookOf(std::string_view name) {
  if (name == "kSetupMenuFont") return {"RUN DEMO LOOPING  EXIT TO DOS", 1, 4, 254, {0}};
  if (name == "kSetupStatusFont")
    return {"SOUNDBLASTER PRO STEREO,16OOOHZ,22OH,IRQ  7", 1, 6, 254, {0}};
  if (name == "kTitleSmallFont") return {" QUINTAVAR   PRESENTS", 0, 2, 33, {0}};
  if (name == "kTitleLargeFont") return {" I WAIT YOU LIKE:]", 0, 2, 22, {0}};
  // Any name not matched above gets this look too. The backdrop list must not be empty, because
  // its size is used as a divisor when the bands are filled.
  return {" GREETINGS TO: 1994, E=MAIL@", 1, 2, 102, {150, 151, 152, 153, 154, 155, 156}};
}

}  // namespace

void WriteFontPreview(const ShowFont& font, const std::filesystem::path& dir) {
  const FontArt art = font.make();
  const Look look = LookOf(font.name);
  const int w = art.width, h = art.height, pitch = w + look.spacing;
  constexpr int kPerRow = 15;
  const int sampleLength = static_cast<int>(look.sample.size());
  // One pitch of margin on either side of the longer of the glyph rows and the sample line.
  const int width = std::max(kPerRow, sampleLength) * pitch + 2 * pitch;
  const int height = (3 + 2) * (h + h / 2) + h;

  std::vector<uint8_t> indexed(static_cast<size_t>(width * height));
  for (int y = 0; y < height; ++y) {
    const uint8_t colour = look.backdrop[static_cast<size_t>(y / 14) % look.backdrop.size()];
    std::fill_n(indexed.begin() + y * width, width, colour);
  }
  auto drawGlyph = [&](int index, int left, int top) {
    const uint8_t* glyph = art.glyphs.data() + static_cast<size_t>(index * w * h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint8_t v = glyph[y * w + x];
        if (v != 0) {
          // The sum is cut to 8 bits, which undoes the subtraction of the base colour: a shadow of
          // 159 over base 102 is stored as 57 and comes back as 57 + 102 = 159.
          indexed[static_cast<size_t>((top + y) * width + left + x)] =
              static_cast<uint8_t>(v + look.drawColour);
        }
      }
    }
  };
  for (int i = 0; i < kGlyphCount; ++i) {
    drawGlyph(i, pitch + (i % kPerRow) * pitch, h / 2 + (i / kPerRow) * (h + h / 2));
  }
  const int sampleTop = h / 2 + 3 * (h + h / 2) + h / 2;
  for (int i = 0; i < sampleLength; ++i) {
    char c = look.sample[static_cast<size_t>(i)];
    if (c == ',') c = '<';
    if (c == '.') c = '>';
    // Characters without a glyph, such as spaces, draw nothing but still take up a pitch. Zero
    // (48) falls just below the range, which is why the samples spell it with the letter O.
    if (c >= kFirstGlyphChar && c < kFirstGlyphChar + kGlyphCount) {
      drawGlyph(c - kFirstGlyphChar, pitch + i * pitch, sampleTop);
    }
  }

  const int s = look.scale;
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<size_t>(width * height * s * s * 3));
  for (int y = 0; y < height * s; ++y) {
    for (int x = 0; x < width * s; ++x) {
      for (uint8_t c :
           PaletteEntry(font.name, indexed[static_cast<size_t>((y / s) * width + x / s)])) {
        // Widens a 6-bit palette level to 8 bits so that the ends stay exact: 0 gives 0, 32 gives
        // 128 + 2 = 130 and 63 gives 252 + 3 = 255.
        rgb.push_back(static_cast<uint8_t>(c * 4 + c / 16));
      }
    }
  }
  std::string error;
  if (!png::WritePngFile(dir / (std::string(font.name) + ".png"), width * s, height * s,
                         png::Colour::kRgb, rgb, &error)) {
    throw std::runtime_error(error);
  }
}

}  // namespace kalvero::artwork::fonts
