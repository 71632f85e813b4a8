#include "artwork/pictures/setup_background.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace kalvero::artwork::setup_background {

namespace {

constexpr int kHorizon = 132;  // first row of the plain

// Palette layout of the picture.
constexpr uint8_t kSkyFirst = 1;  // 1..56, top to horizon
constexpr int kSkyLevels = 56;
constexpr uint8_t kStarFirst = 59;  // 59..62, dim to bright
constexpr int kStarLevels = 4;
constexpr uint8_t kFarHillFirst = 64;   // 64..79, ridge to foot
constexpr uint8_t kNearHillFirst = 80;  // 80..95
constexpr uint8_t kPlainFirst = 96;     // 96..111, horizon to the front
constexpr uint8_t kGridFirst = 112;     // 112..127, far to near
constexpr int kRampLevels = 16;
constexpr uint8_t kStripColour = 131;
constexpr uint8_t kStripEdgeColour = 132;

// The menus stand in the middle of the screen, at most x 40..279 and y 22..177:
// there the sky stays dark and starless, so the blue cursor and white text read.
constexpr int kMenuLeft = 40;
constexpr int kMenuRight = 279;
constexpr int kMenuTop = 22;
constexpr int kMenuBottom = 177;

// The status line's dark strip.
constexpr int kStripTop = 186;
constexpr int kStripBottom = 198;

// The red mark: "SOUND SETUP" in the corner of a bracket that opens to the
// left, 411 pixels in x 206..315, y 147..178.  Only its bottom line reaches
// under the menus, below the last line of the tallest one; the rest keeps to
// the right of the widest, so no menu text ever stands on the flashing red.
constexpr int kMarkLeft = 206;
constexpr int kMarkRight = 315;
constexpr int kMarkTop = 147;
constexpr int kMarkBottom = 178;
constexpr int kMarkTickLeft = 308;
constexpr int kMarkCornerDepth = 6;
constexpr int kMarkTextTop = 168;
constexpr std::string_view kMarkText = "SOUND SETUP";

struct Rgb {
  double r, g, b;
};

Rgb Mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void SetEntry(PaletteBytes& palette, int index, Rgb c) {
  auto component = [](double v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 63L));
  };
  palette[3 * index] = component(c.r);
  palette[3 * index + 1] = component(c.g);
  palette[3 * index + 2] = component(c.b);
}

// A ramp over `levels` entries through the given stops, evenly spaced.
template <size_t N>
void SetRamp(PaletteBytes& palette, int first, int levels, const std::array<Rgb, N>& stops) {
  for (int i = 0; i < levels; ++i) {
    const double t = static_cast<double>(i) / (levels - 1) * (N - 1);
    const size_t k = std::min(static_cast<size_t>(t), N - 2);
    SetEntry(palette, first + i, Mix(stops[k], stops[k + 1], t - static_cast<double>(k)));
  }
}

PaletteBytes MakePalette() {
  PaletteBytes palette{};
  // Night above, a low red glow at the horizon, kept to the sides of the screen
  // (see DrawSky): the middle stays dark for white, blue and grey text alike.
  SetRamp(palette, kSkyFirst, kSkyLevels,
          std::array<Rgb, 4>{{{0, 0, 4}, {6, 2, 12}, {16, 4, 16}, {30, 9, 12}}});
  SetRamp(palette, kStarFirst, kStarLevels, std::array<Rgb, 2>{{{22, 22, 30}, {52, 52, 60}}});
  SetRamp(palette, kFarHillFirst, kRampLevels, std::array<Rgb, 2>{{{8, 2, 10}, {4, 1, 7}}});
  SetRamp(palette, kNearHillFirst, kRampLevels, std::array<Rgb, 2>{{{6, 2, 8}, {2, 0, 4}}});
  SetRamp(palette, kPlainFirst, kRampLevels, std::array<Rgb, 2>{{{10, 3, 11}, {1, 0, 3}}});
  SetRamp(palette, kGridFirst, kRampLevels, std::array<Rgb, 2>{{{14, 6, 20}, {18, 12, 38}}});
  SetEntry(palette, kStripColour, {1, 0, 3});
  SetEntry(palette, kStripEdgeColour, {16, 8, 26});
  SetEntry(palette, kFlashColour, {63, 0, 0});
  SetEntry(palette, kWhiteColour, {63, 63, 63});
  return palette;
}

int Level(double t, int levels) {
  return std::clamp(static_cast<int>(t * levels), 0, levels - 1);
}

bool BehindTheMenus(int x, int y) {
  return x >= kMenuLeft && x <= kMenuRight && y >= kMenuTop && y <= kMenuBottom;
}

void DrawSky(PictureBytes& picture) {
  // The glow rises from the horizon at the screen's sides; over the middle,
  // behind the menus, the sky climbs only a quarter of the ramp.
  for (int y = 0; y < kHorizon; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const double side = std::clamp((std::abs(x - 159.5) - 120) / 40, 0.0, 1.0);
      const double reach = 0.25 + 0.75 * side * side * (3 - 2 * side);
      const double t = y / double(kHorizon) * reach;
      picture[y * kPictureWidth + x] = static_cast<uint8_t>(kSkyFirst + Level(t, kSkyLevels));
    }
  }
  // Stars thin out towards the glow, and keep out of the menus' box.
  uint32_t seed = 0x4B414C56;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int i = 0; i < 90; ++i) {
    const int x = static_cast<int>(next() % kPictureWidth);
    const int y = static_cast<int>(next() % 100);
    if (static_cast<int>(next() % 100) < y) continue;
    const auto level = static_cast<int>(next() % kStarLevels);
    if (BehindTheMenus(x, y)) continue;
    picture[y * kPictureWidth + x] = static_cast<uint8_t>(kStarFirst + level);
  }
}

double FarRidge(int x) {
  return 110 + 7 * std::sin(x * 0.029 + 0.6) + 4 * std::sin(x * 0.081 + 1.9) +
         1.5 * std::sin(x * 0.23 + 0.4);
}

double NearRidge(int x) {
  return 123 + 5 * std::sin(x * 0.047 + 2.2) + 2.5 * std::sin(x * 0.13 + 0.8);
}

void DrawHills(PictureBytes& picture) {
  for (int x = 0; x < kPictureWidth; ++x) {
    const double far = FarRidge(x);
    const double near = NearRidge(x);
    for (int y = 0; y < kHorizon; ++y) {
      if (y >= near) {
        const int level = Level((y - near) / (kHorizon - near + 1), kRampLevels);
        picture[y * kPictureWidth + x] = static_cast<uint8_t>(kNearHillFirst + level);
      } else if (y >= far) {
        const int level = Level((y - far) / (kHorizon - far + 1), kRampLevels);
        picture[y * kPictureWidth + x] = static_cast<uint8_t>(kFarHillFirst + level);
      }
    }
  }
}

void DrawPlain(PictureBytes& picture) {
  constexpr double kCentre = 160;
  constexpr double kEyeHeight = 60;  // rows below the horizon per unit of 1/depth
  constexpr double kColumnSpacing = 30;
  for (int y = kHorizon; y < kPictureHeight; ++y) {
    const int d = y - kHorizon + 1;
    const double t = static_cast<double>(y - kHorizon) / (kPictureHeight - kHorizon);
    const auto plain = static_cast<uint8_t>(kPlainFirst + Level(t, kRampLevels));
    const auto grid = static_cast<uint8_t>(kGridFirst + Level(t, kRampLevels));
    // Rows of the grid where the depth passes a whole unit.
    const double depth = kEyeHeight / d;
    const double nextDepth = kEyeHeight / (d + 1);
    const bool gridRow = std::floor(depth) != std::floor(nextDepth);
    const double spread = kColumnSpacing * d / kEyeHeight;
    for (int x = 0; x < kPictureWidth; ++x) {
      const double u = (x - kCentre) / spread;
      const bool gridColumn = std::abs(u - std::round(u)) * spread < 0.5;
      picture[y * kPictureWidth + x] = gridRow || gridColumn ? grid : plain;
    }
  }
}

void DrawStrip(PictureBytes& picture) {
  for (int y = kStripTop; y <= kStripBottom; ++y) {
    const uint8_t colour = y == kStripTop || y == kStripBottom ? kStripEdgeColour : kStripColour;
    std::fill_n(picture.begin() + y * kPictureWidth, kPictureWidth, colour);
  }
}

// 5 x 7 letters of the mark.
std::array<std::string_view, 7> MarkLetter(char c) {
  switch (c) {
    case 'S':
      return {".####", "#....", "#....", ".###.", "....#", "....#", "####."};
    case 'O':
      return {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."};
    case 'U':
      return {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."};
    case 'N':
      return {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"};
    case 'D':
      return {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."};
    case 'E':
      return {"#####", "#....", "#....", "####.", "#....", "#....", "#####"};
    case 'T':
      return {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."};
    case 'P':
      return {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."};
    default:
      return {".....", ".....", ".....", ".....", ".....", ".....", "....."};
  }
}

void DrawMark(PictureBytes& picture) {
  auto put = [&picture](int x, int y) { picture[y * kPictureWidth + x] = kFlashColour; };
  // Bold letters, right-aligned one pixel clear of the bracket's side.
  constexpr int kPitch = 7;
  constexpr int kTextWidth = static_cast<int>(kMarkText.size()) * kPitch - 1;
  constexpr int kTextLeft = kMarkRight - 1 - kTextWidth;
  for (size_t i = 0; i < kMarkText.size(); ++i) {
    const auto letter = MarkLetter(kMarkText[i]);
    for (int row = 0; row < 7; ++row) {
      for (int column = 0; column < 5; ++column) {
        if (letter[row][column] != '#') continue;
        const int x = kTextLeft + static_cast<int>(i) * kPitch + column;
        put(x, kMarkTextTop + row);
        put(x + 1, kMarkTextTop + row);
      }
    }
  }
  // The bracket: a line along the bottom, one up the right side and a short
  // tick along the top, its corner drawn double.
  for (int x = kMarkLeft; x <= kMarkRight; ++x) put(x, kMarkBottom);
  for (int y = kMarkTop; y < kMarkBottom; ++y) put(kMarkRight, y);
  for (int x = kMarkTickLeft; x < kMarkRight; ++x) put(x, kMarkTop);
  for (int y = kMarkTop + 1; y <= kMarkTop + kMarkCornerDepth; ++y) put(kMarkRight - 1, y);
}

PictureBytes MakePicture() {
  PictureBytes picture{};
  DrawSky(picture);
  DrawHills(picture);
  DrawPlain(picture);
  DrawStrip(picture);
  DrawMark(picture);
  return picture;
}

}  // namespace

const PictureBytes& BackgroundPicture() {
  static const PictureBytes picture = MakePicture();
  return picture;
}

const PaletteBytes& BackgroundPalette() {
  static const PaletteBytes palette = MakePalette();
  return palette;
}

}  // namespace kalvero::artwork::setup_background
