/*
 * Computes three title pictures pixel by pixel from bands, a widening spire and a disc, each in a
 * fresh Picture. The spire top sets no colours of its own.
 */
#include "artwork/pictures/show_pictures.h"
#include "artwork/pictures/draw.h"

namespace kalvero::artwork {

Picture MakeTitleLogo() {
  Picture p;
  SetRamp(p, 9, 5, {{250, 250, 255}, {40, 60, 120}});
  SetRamp(p, 160, 48, {{255, 255, 255}, {20, 40, 90}});
  for (int y = 150; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const bool letter = y >= 165 && y < 195 && (x / 20) % 2 == 1 && x >= 20 && x < 300;
      // Rows 165 to 194 give 9 to 12, so a letter never takes the floor's 13.
      p.At(x, y) = letter ? static_cast<std::uint8_t>(9 + (y - 165) / 8) : 13;
    }
  }
  return p;
}

Picture MakeSpireTop() {
  Picture p;  // drawn in the cathedral's palette
  for (int y = 0; y < kPictureHeight; ++y) {
    // Reaches 11 at y = 200, the half width at which the cathedral's spire starts.
    const double half = 1 + y * 0.05;
    for (int x = 0; x < kPictureWidth; ++x) {
      p.At(x, y) = std::abs(x + 0.5 - 160) < half ? 20 : 0;
    }
  }
  return p;
}

Picture MakeCathedral() {
  Picture p;
  p.SetColour(10, 10, 16, 48);
  SetRamp(p, 132, 13, {{255, 255, 255}, {60, 60, 90}});
  SetRamp(p, 153, 5, {{250, 250, 255}, {40, 60, 120}});
  p.SetColour(20, 90, 80, 70);
  SetRamp(p, 30, 10, {{20, 60, 150}, {120, 200, 255}});
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const double globe = Length(Vec2{x + 0.5, y + 0.5} - Vec2{160, 330});
      std::uint8_t c = y > 100 ? 10 : 0;
      if (std::abs(x + 0.5 - 160) < 11 + y * 0.05) c = 20;
      // Covers the spire's foot; 50 pixels inside the rim gives 38, and the cap keeps deeper
      // pixels at 39, the ramp's last entry.
      if (globe < 200) c = static_cast<std::uint8_t>(30 + std::min(9, static_cast<int>((200 - globe) / 6)));
      p.At(x, y) = c;
    }
  }
  return p;
}

}  // namespace kalvero::artwork
