// The product title logo: "KALVERO" in chrome letters on a mirror floor along the
// bottom of an empty screen.  The dot logo flies above it and is reflected wherever
// the floor (colour 13) shows.
#include "artwork/pictures/draw.h"
#include "artwork/pictures/show_pictures.h"
#include "artwork/pictures/stroke_font.h"
#include "artwork/pictures/title_chrome.h"

namespace kalvero::artwork {

void SetTitleLogoColours(Picture& picture, int first) {
  picture.SetColour(first + 0, 250, 252, 255);
  picture.SetColour(first + 1, 150, 190, 240);
  picture.SetColour(first + 2, 70, 110, 190);
  picture.SetColour(first + 3, 24, 40, 110);
  picture.SetColour(first + 4, 12, 16, 44);  // the mirror floor
}

Picture MakeTitleLogo() {
  Picture p;
  SetTitleLogoColours(p, 9);
  // Entries the title screens swap in stay dark until they are swapped.
  for (int i = 34; i < 256; ++i) p.SetColour(i, 4, 4, 8);
  p.SetColour(47, 0, 0, 0);
  // The title screens' lightning: a blue glow round a white core.
  p.SetColour(14, 110, 150, 255);
  p.SetColour(15, 255, 255, 255);
  // The dot logo's balls: highlight at 160 down to the rim at 207.
  SetRamp(p, 160, 48, {{255, 255, 236}, {255, 214, 96}, {214, 136, 28}, {120, 60, 8}, {60, 26, 4}});

  constexpr int kFloorTop = 150;
  const std::string word = "KALVERO";
  constexpr double kHeight = kTitleLetterHeight, kStroke = kTitleLetterStroke, kTop = 160;
  constexpr double kAdvance = 7.3;
  const double left = 160 - TextWidth(word, kHeight, kAdvance) / 2;
  std::vector<Path> strokes = TextStrokes("K LVERO", {left, kTop}, kHeight, kAdvance);
  // The font's pointed A closes its counter under so thick a stroke: the logo's A
  // has a flat top and its bar set low, so the counter stays open.
  {
    const double unit = kHeight / 6, x = left + kAdvance * unit;
    auto at = [&](double gx, double gy) { return Vec2{x + gx * unit, kTop + gy * unit}; };
    strokes.push_back({at(-0.2, 6), at(1.3, 0), at(2.7, 0), at(4.2, 6)});
    strokes.push_back({at(0.4, 4.6), at(3.6, 4.6)});
  }
  auto distance = [&](Vec2 q) { return StrokesDistance(q, strokes) - kStroke / 2; };
  for (int y = kFloorTop; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const Vec2 q{x + 0.5, y + 0.5};
      const double d = distance(q);
      std::uint8_t c = 13;
      if (d < 0) {
        c = TitleChromeColour((q.y - (kTop - kStroke / 2)) / (kHeight + kStroke));
        // Bevel: the rim facing the light from the upper left is bright, the
        // rim facing away dark, so each letter stands off the floor.
        if (d > -1.1) {
          const Vec2 normal{distance({q.x + 0.5, q.y}) - distance({q.x - 0.5, q.y}),
                            distance({q.x, q.y + 0.5}) - distance({q.x, q.y - 0.5})};
          const double facing = -0.6 * normal.x - 0.8 * normal.y;
          if (facing > 0.35) c = 9;
          if (facing < -0.35) c = 12;
        }
      }
      if (y == kFloorTop) c = 11;
      p.At(x, y) = c;
    }
  }
  return p;
}

}  // namespace kalvero::artwork
