#include "artwork/pictures/icon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "artwork/pictures/draw.h"
#include "artwork/pictures/stroke_font.h"
#include "artwork/pictures/title_chrome.h"

namespace kalvero::artwork {

namespace {

// In units of the icon's side.
constexpr double kCorner = 0.14;
constexpr double kLetterHeight = 0.56;
constexpr double kStroke = kLetterHeight * kTitleLetterStroke / kTitleLetterHeight;
constexpr double kLetterTop = 0.5 - kLetterHeight / 2;
constexpr std::uint8_t kFloor = 13;
// Samples per pixel along each side.
constexpr int kSamples = 4;

std::vector<Path> LetterStrokes() {
  const double width = TextWidth("K", kLetterHeight);
  return TextStrokes("K", {0.5 - width / 2, kLetterTop}, kLetterHeight);
}

double ChromeHeight(double y) {
  return (y - (kLetterTop - kStroke / 2)) / (kLetterHeight + kStroke);
}

// Signed distance to the rounded square that is the icon's face.
double FaceDistance(Vec2 p) {
  const double inner = 0.5 - kCorner;
  const double dx = std::max(std::abs(p.x - 0.5) - inner, 0.0);
  const double dy = std::max(std::abs(p.y - 0.5) - inner, 0.0);
  return std::sqrt(dx * dx + dy * dy) - kCorner;
}

Picture Colours() {
  Picture palette;
  SetTitleLogoColours(palette, 9);
  return palette;
}

}  // namespace

std::vector<std::uint8_t> DrawIcon(int size) {
  const std::vector<Path> strokes = LetterStrokes();
  const Picture palette = Colours();
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double sum[3] = {0, 0, 0};
      int covered = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const Vec2 p{(x + (sx + 0.5) / kSamples) / size, (y + (sy + 0.5) / kSamples) / size};
          if (FaceDistance(p) > 0) continue;
          ++covered;
          const bool letter = StrokesDistance(p, strokes) < kStroke / 2;
          const int entry = letter ? TitleChromeColour(ChromeHeight(p.y)) : kFloor;
          for (int c = 0; c < 3; ++c)
            sum[c] += palette.palette[static_cast<std::size_t>(entry * 3 + c)];
        }
      }
      std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      for (int c = 0; c < 3; ++c) {
        out[c] = covered ? static_cast<std::uint8_t>(std::lround(sum[c] / covered)) : 0;
      }
      out[3] = static_cast<std::uint8_t>(std::lround(255.0 * covered / (kSamples * kSamples)));
    }
  }
  return rgba;
}

std::string IconSvg() {
  constexpr double kSide = 256;
  const Picture palette = Colours();
  auto colour = [&](int entry) {
    char text[8];
    const auto* rgb = &palette.palette[static_cast<std::size_t>(entry * 3)];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    return std::string(text);
  };
  auto number = [](double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return std::string(text);
  };
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
      "viewBox=\"0 0 256 256\">\n";
  // The chrome's bands as hard steps of one gradient down the letter.
  svg += "  <linearGradient id=\"chrome\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"" +
         number((kLetterTop - kStroke / 2) * kSide) + "\" x2=\"0\" y2=\"" +
         number((kLetterTop + kLetterHeight + kStroke / 2) * kSide) + "\">\n";
  double from = 0;
  for (const ChromeBand& band : kTitleChromeBands) {
    const double to = std::min(band.below, 1.0);
    for (double offset : {from, to}) {
      svg += "    <stop offset=\"" + number(offset) + "\" stop-color=\"" + colour(band.colour) +
             "\"/>\n";
    }
    from = to;
  }
  svg += "  </linearGradient>\n";
  svg += "  <rect width=\"256\" height=\"256\" rx=\"" + number(kCorner * kSide) + "\" fill=\"" +
         colour(kFloor) + "\"/>\n";
  svg += "  <g fill=\"none\" stroke=\"url(#chrome)\" stroke-width=\"" + number(kStroke * kSide) +
         "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
  for (const Path& path : LetterStrokes()) {
    svg += "    <polyline points=\"";
    for (size_t i = 0; i < path.size(); ++i) {
      svg += (i ? " " : "") + number(path[i].x * kSide) + "," + number(path[i].y * kSide);
    }
    svg += "\"/>\n";
  }
  svg += "  </g>\n</svg>\n";
  return svg;
}

}  // namespace kalvero::artwork
