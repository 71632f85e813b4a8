#include "artwork/fonts/font_designs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "artwork/fonts/pixel_glyphs.h"
#include "artwork/fonts/stroke_glyphs.h"

namespace kalvero::artwork::fonts {
namespace {

// All 45 skeletons swept with one style, glyph after glyph.
std::vector<uint8_t> SweepGlyphs(const StrokeStyle& style) {
  std::vector<uint8_t> glyphs;
  for (int ch = kFirstGlyphChar; ch < kFirstGlyphChar + kGlyphCount; ++ch) {
    const std::vector<uint8_t> mask = RasterizeSkeleton(GlyphSkeleton(ch), style);
    glyphs.insert(glyphs.end(), mask.begin(), mask.end());
  }
  return glyphs;
}

// Shades every glyph: `shade(ink, x, y)` gives the palette colour of an ink
// pixel, `halo(ink, x, y)` one for a pixel around the ink (0 keeps it
// transparent); ink(x, y) tells where the glyph inks.  Values are stored
// relative to the base colour.
template <typename Shade, typename Halo>
std::vector<uint8_t> ShadeGlyphs(const std::vector<uint8_t>& masks, int width, int height,
                                 uint8_t baseColour, Shade shade, Halo halo) {
  std::vector<uint8_t> out(masks.size(), 0);
  const size_t cell = static_cast<size_t>(width * height);
  for (size_t g = 0; g < masks.size() / cell; ++g) {
    auto ink = [&](int x, int y) {
      if (x < 0 || y < 0 || x >= width || y >= height) return false;
      return masks[g * cell + static_cast<size_t>(y * width + x)] != 0;
    };
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint8_t colour = ink(x, y) ? shade(ink, x, y) : halo(ink, x, y);
        if (colour == 0) continue;
        // The base colour itself would be stored as 0, which is transparent.
        if (colour == baseColour) throw std::logic_error("shade equals the base colour");
        out[g * cell + static_cast<size_t>(y * width + x)] =
            static_cast<uint8_t>(colour - baseColour);
      }
    }
  }
  return out;
}

constexpr uint8_t kSetupTextColour = 254;  // the setup draws its text as 1 + 254
constexpr uint8_t kTitleTextColour = 33;   // the title part sets this after loading

constexpr StrokeStyle kMenuStyle{.cellWidth = 8,
                                 .cellHeight = 8,
                                 .boxLeft = 0,
                                 .boxTop = 0,
                                 .boxWidth = 7,
                                 .boxHeight = 7,
                                 .stemWidth = 2,
                                 .barHeight = 1,
                                 .cornerCut = 1.0};
constexpr StrokeStyle kTitleSmallStyle{.cellWidth = 27,
                                       .cellHeight = 17,
                                       .boxLeft = 0,
                                       .boxTop = 0,
                                       .boxWidth = 24,
                                       .boxHeight = 15,
                                       .stemWidth = 4,
                                       .barHeight = 3,
                                       .cornerCut = 3.0};
constexpr StrokeStyle kTitleLargeStyle{.cellWidth = 28,
                                       .cellHeight = 38,
                                       .boxLeft = 1,
                                       .boxTop = 0,
                                       .boxWidth = 24,
                                       .boxHeight = 32,
                                       .stemWidth = 6,
                                       .barHeight = 5,
                                       .cornerCut = 5.0};
constexpr StrokeStyle kTextPagesStyle{.cellWidth = 16,
                                      .cellHeight = 21,
                                      .boxLeft = 0,
                                      .boxTop = 0,
                                      .boxWidth = 14,
                                      .boxHeight = 18,
                                      .stemWidth = 3,
                                      .barHeight = 3,
                                      .cornerCut = 2.0};

// Standard palette ramps the shaded fonts are drawn in.
constexpr uint8_t kGoldLightest = 64;  // 64..79: cream, yellow, down to dark olive
constexpr uint8_t kGoldDarkest = 79;
constexpr uint8_t kCyanLightest = 112;  // 112..127: pale cyan, cyan, down to dark teal
constexpr uint8_t kDeepBlue = 159;      // below the band's stripes 150..156

uint8_t RampColour(uint8_t first, uint8_t last, double t) {
  const double span = last - first;
  return static_cast<uint8_t>(first + std::clamp(std::lround(t * span), 0L, std::lround(span)));
}

}  // namespace

FontArt SetupMenuFont() {
  return {FontFormat::kSummer, 8, 8, kSetupTextColour, SweepGlyphs(kMenuStyle)};
}

FontArt SetupStatusFont() {
  return {FontFormat::kSummer, 3, 5, kSetupTextColour, StatusGlyphs3x5()};
}

FontArt TitleSmallFont() {
  return {FontFormat::kVersion2, 27, 17, kTitleTextColour, SweepGlyphs(kTitleSmallStyle)};
}

FontArt TitleLargeFont() {
  constexpr uint8_t kBase = 22;
  const StrokeStyle& s = kTitleLargeStyle;
  // Polished gold: light at the top, deepening downwards, with a bright upper
  // and a dark lower edge on every stroke.
  auto shade = [](auto ink, int x, int y) -> uint8_t {
    const StrokeStyle& style = kTitleLargeStyle;
    const double t = (y - style.boxTop) / static_cast<double>(style.boxHeight);
    uint8_t colour = RampColour(kGoldLightest + 1, kGoldDarkest - 4, t);
    if (!ink(x, y - 1) || !ink(x - 1, y - 1)) colour = kGoldLightest;
    if (!ink(x, y + 1) || !ink(x + 1, y + 1)) colour = std::min<uint8_t>(colour + 3, kGoldDarkest);
    return colour;
  };
  auto noHalo = [](auto, int, int) -> uint8_t { return 0; };
  return {FontFormat::kVersion2, static_cast<uint8_t>(s.cellWidth),
          static_cast<uint8_t>(s.cellHeight), kBase,
          ShadeGlyphs(SweepGlyphs(s), s.cellWidth, s.cellHeight, kBase, shade, noHalo)};
}

FontArt TextPagesFont() {
  constexpr uint8_t kBase = 102;
  const StrokeStyle& s = kTextPagesStyle;
  // Pale cyan at the top to full cyan below, with a deep blue shadow one
  // pixel down and right so the lines stand off the band's stripes.
  auto shade = [](auto ink, int x, int y) -> uint8_t {
    const StrokeStyle& style = kTextPagesStyle;
    const double t = (y - style.boxTop) / static_cast<double>(style.boxHeight);
    uint8_t colour = RampColour(kCyanLightest + 1, kCyanLightest + 10, t);
    if (!ink(x, y - 1)) colour = kCyanLightest;
    return colour;
  };
  auto shadow = [](auto ink, int x, int y) -> uint8_t { return ink(x - 1, y - 1) ? kDeepBlue : 0; };
  return {FontFormat::kVersion2, static_cast<uint8_t>(s.cellWidth),
          static_cast<uint8_t>(s.cellHeight), kBase,
          ShadeGlyphs(SweepGlyphs(s), s.cellWidth, s.cellHeight, kBase, shade, shadow)};
}

std::span<const ShowFont> ShowFonts() {
  static constexpr std::array<ShowFont, 5> kFonts = {{
      {"kSetupMenuFont", &SetupMenuFont},
      {"kSetupStatusFont", &SetupStatusFont},
      {"kTitleSmallFont", &TitleSmallFont},
      {"kTitleLargeFont", &TitleLargeFont},
      {"kTextPagesFont", &TextPagesFont},
  }};
  return kFonts;
}

std::vector<uint8_t> MakeFontBlob(const FontArt& art) {
  return MakeFontBlob(art.format, art.width, art.height, art.baseColour, art.glyphs);
}

}  // namespace kalvero::artwork::fonts
