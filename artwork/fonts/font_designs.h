#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "artwork/fonts/font_blob.h"

namespace kalvero::artwork::fonts {

// One of the show's fonts before packing: its header fields and its
// width x height x 45 glyph values (0 transparent, v drawn as v + base colour).
struct FontArt {
  FontFormat format = FontFormat::kSummer;
  uint8_t width = 0;
  uint8_t height = 0;
  uint8_t baseColour = 0;
  std::vector<uint8_t> glyphs;
};

FontArt SetupMenuFont();    // 8 x 8, value 1
FontArt SetupStatusFont();  // 3 x 5, value 1
FontArt TitleSmallFont();   // 27 x 17, value 1
FontArt TitleLargeFont();   // 28 x 38, gold shades over base colour 22
FontArt TextPagesFont();    // 16 x 21, cyan shades and a shadow over base colour 102

struct ShowFont {
  std::string_view name;  // the blob's name in fonts.h
  FontArt (*make)();
};
std::span<const ShowFont> ShowFonts();

std::vector<uint8_t> MakeFontBlob(const FontArt& art);

}  // namespace kalvero::artwork::fonts
