#include "artwork/pictures/show_pictures.h"
#include "artwork/pictures/draw.h"

namespace kalvero::artwork {

Picture MakeFalconDrawing() {
  Picture p;
  SetRamp(p, 0, 15, {{230, 220, 195}, {40, 30, 20}});
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const double d = std::abs(Length(Vec2{x + 0.5, y + 0.5} - Vec2{160, 95}) - 80);
      p.At(x, y) = static_cast<std::uint8_t>(QuantiseLevel(1 - Clamp01(d - 0.5), 15, x, y, 0));
    }
  }
  return p;
}

Picture MakeFalconPhoto() {
  Picture p;
  SetRamp(p, 0, 15, {{10, 20, 40}, {250, 245, 235}});
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const double d = Length(Vec2{x + 0.5, y + 0.5} - Vec2{160, 95});
      p.At(x, y) = static_cast<std::uint8_t>(QuantiseLevel(1 - Clamp01(d / 90), 15, x, y, 0));
    }
  }
  return p;
}

}  // namespace kalvero::artwork
